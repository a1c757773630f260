#include "platform/linux/terminal_console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kEnterPictureMode[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeavePictureMode[] = "\x1b[?25h\x1b[?1049l";
constexpr char kHideCursor[] = "\x1b[?25l";
// Clears the status line the cursor stands on and shows the cursor again.
constexpr char kEndStatusLine[] = "\r\x1b[K\x1b[?25h";

// What the program changed on its terminal, read by the signal handler,
// hence plain statics.
volatile sig_atomic_t gInPictureMode = 0;
termios gSavedTerminal;
bool gTerminalSaved = false;
volatile sig_atomic_t gStatusLine = 0;
volatile sig_atomic_t gKeysTaken = 0;
termios gSavedInput;
volatile sig_atomic_t gExitWithSignal = 0;

// Room for the cursor placement and the largest picture.
char gFrameOut[32 + kCharBufferSize];

void writeAll(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// Saves the mode of the terminal on `descriptor` in `saved` and turns off
// the local modes `off`; `noWait` also lets a read return at once with what
// has been typed. False when the descriptor is no terminal.
bool changeMode(int descriptor, termios& saved, tcflag_t off, bool noWait) {
    if (tcgetattr(descriptor, &saved) != 0) return false;
    termios changed = saved;
    changed.c_lflag &= ~off;
    if (noWait) {
        changed.c_cc[VMIN] = 0;
        changed.c_cc[VTIME] = 0;
    }
    tcsetattr(descriptor, TCSANOW, &changed);
    return true;
}

void enterPictureMode() {
    gTerminalSaved = changeMode(STDOUT_FILENO, gSavedTerminal, ECHO, false);
    writeAll(kEnterPictureMode, sizeof kEnterPictureMode - 1);
    gInPictureMode = 1;
}

void stopOnSignal(int signal) {
    restoreTerminal();
    _exit(gExitWithSignal ? 128 + signal : 0);
}

}  // namespace

void leaveTerminalPictureMode() {
    if (!gInPictureMode) return;
    gInPictureMode = 0;
    writeAll(kLeavePictureMode, sizeof kLeavePictureMode - 1);
    if (gTerminalSaved) tcsetattr(STDOUT_FILENO, TCSANOW, &gSavedTerminal);
}

void writeToTerminal(const char* text) { writeAll(text, std::strlen(text)); }

bool takeTerminalKeys() {
    if (!isatty(STDIN_FILENO) || !changeMode(STDIN_FILENO, gSavedInput, ICANON | ECHO, true)) return false;
    gKeysTaken = 1;
    return true;
}

void beginStatusLine() {
    gStatusLine = 1;
    writeToTerminal(kHideCursor);
}

void restoreTerminal() {
    leaveTerminalPictureMode();
    if (gStatusLine) {
        gStatusLine = 0;
        writeToTerminal(kEndStatusLine);
    }
    if (gKeysTaken) {
        gKeysTaken = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedInput);
    }
}

void installTerminalRestore(SignalExit exit) {
    gExitWithSignal = exit == SignalExit::WithSignalStatus;
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    // Every way a terminal user or the system ends the player: Ctrl+C,
    // Ctrl+\, a closed terminal window, kill.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
    // A closed pipe on standard output makes writes fail, which the player
    // ignores, rather than ending the process.
    signal(SIGPIPE, SIG_IGN);
}

bool TerminalConsole::queryGeometry(ConsoleGeometry& geometry) {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    if (!gInPictureMode) enterPictureMode();
    geometry.bufferWidth = size.ws_col;
    geometry.windowLeft = 0;
    geometry.windowTop = 0;
    geometry.windowBottom = size.ws_row - 1;
    return true;
}

void TerminalConsole::placeCursor(int32_t column, int32_t row) {
    const int length = std::snprintf(cursorMove_, sizeof cursorMove_, "\x1b[%d;%dH", row + 1, column + 1);
    cursorMoveLength_ = length > 0 ? static_cast<uint32_t>(length) : 0;
}

void TerminalConsole::write(const char* bytes, uint32_t count) {
    if (count > kCharBufferSize) count = kCharBufferSize;
    std::memcpy(gFrameOut, cursorMove_, cursorMoveLength_);
    char* out = gFrameOut + cursorMoveLength_;
    // A control byte in the picture (a message character below 32) would be
    // a command to the terminal; it shows as a blank instead.
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    writeAll(gFrameOut, cursorMoveLength_ + count);
    cursorMoveLength_ = 0;
}
