#pragma once
// The console over the terminal on standard output. The first picture
// switches the terminal to a picture mode (alternate screen, hidden cursor,
// no echo of typed keys); leaveTerminalPictureMode puts it back as it was
// found, and is called before any other output, at exit and on SIGINT or
// SIGTERM. When standard output is not a terminal nothing is drawn.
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

// Installs the handlers that restore the terminal when the player is stopped.
void installTerminalRestore();
void leaveTerminalPictureMode();
