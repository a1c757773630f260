#pragma once
// The console over the terminal on standard output. The first picture
// switches the terminal to a picture mode (alternate screen, hidden cursor,
// no echo of typed keys); leaveTerminalPictureMode puts it back as it was
// found, and is called before any other output. restoreTerminal undoes that
// and every other change made here, at exit and on a stopping signal. When
// standard output is not a terminal nothing is drawn.
#include <cstdint>

#include "visual/console.h"
#include "visual/picture.h"

class TerminalConsole : public Console {
public:
    bool queryGeometry(ConsoleGeometry& geometry) override;
    void placeCursor(int32_t column, int32_t row) override;
    // The cursor placement and the picture go out in one write.
    void write(const char* bytes, uint32_t count) override;

private:
    char cursorMove_[32] = {};
    uint32_t cursorMoveLength_ = 0;
};

// What a stopping signal (Ctrl+C, Ctrl+\, a closed window, kill) leaves as
// the exit status: the player ends quietly with 0; songtool says which
// signal stopped it with 128 + its number, as a shell does.
enum class SignalExit { Quietly, WithSignalStatus };

// Installs the handlers that restore the terminal when the program is stopped.
void installTerminalRestore(SignalExit exit = SignalExit::Quietly);
void leaveTerminalPictureMode();

// Keys one by one, without Enter and without echo, from standard input;
// false when it is not a terminal.
bool takeTerminalKeys();
// Hides the cursor for a status line redrawn in place (starting with "\r").
void beginStatusLine();
// Writes all of `text` to standard output, as a signal handler may.
void writeToTerminal(const char* text);

// Puts back everything the program changed on its terminal: picture mode,
// the status line (cleared, the cursor shown) and the keys. Safe in a
// signal handler; does nothing a second time.
void restoreTerminal();
