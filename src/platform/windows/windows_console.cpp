/*
 * Implements the console interface on a Windows console screen buffer: geometry comes from the
 * buffer info, and cursor moves and writes go to the stored output handle.
 */
#include "platform/windows/windows_console.h"

bool WindowsConsole::queryGeometry(ConsoleGeometry& geometry) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) return false;
    geometry.bufferWidth = info.dwSize.X;
    geometry.windowLeft = info.srWindow.Left;
    geometry.windowTop = info.srWindow.Top;
    geometry.windowBottom = info.srWindow.Bottom;
    return true;
}

void WindowsConsole::placeCursor(int32_t column, int32_t row) {
    // Column and row are narrowed to the 16-bit fields of COORD.
    SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
}

void WindowsConsole::write(const char* bytes, uint32_t count) {
    DWORD written;
    WriteFile(output, bytes, count, &written, nullptr);
}
