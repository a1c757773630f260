#pragma once
// The console over the Windows console screen buffer of standard output.
#include <windows.h>

#include "visual/console.h"

class WindowsConsole : public Console {
public:
    bool queryGeometry(ConsoleGeometry& geometry) override;
    void placeCursor(int32_t column, int32_t row) override;
    void write(const char* bytes, uint32_t count) override;

    HANDLE output = nullptr;
};
