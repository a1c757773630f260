#pragma once
#include <cstdint>
#include <string>

#include "visual/console.h"

// A console of a given size that keeps what is written to it, for the tools
// and the tests: the picture of a frame without a terminal.
class CaptureConsole : public Console {
public:
    CaptureConsole(int32_t columns, int32_t rows) : geometry{columns, 0, 0, rows - 1} {}

    bool queryGeometry(ConsoleGeometry& out) override {
        if (known) out = geometry;
        return known;
    }
    void placeCursor(int32_t column, int32_t row) override {
        cursorColumn = column;
        cursorRow = row;
        ++cursorPlacements;
    }
    void write(const char* bytes, uint32_t count) override {
        written.assign(bytes, count);
        ++writes;
    }

    ConsoleGeometry geometry;
    bool known = true;  // false: the size query fails, as when output is not a console
    std::string written;  // the bytes of the last write
    int32_t cursorColumn = -1;
    int32_t cursorRow = -1;
    int cursorPlacements = 0;
    int writes = 0;
};

// The bytes of a picture broken into rows of `width` characters, each row
// followed by a line break, for a person to read.
inline std::string pictureRows(const std::string& picture, uint32_t width) {
    std::string text;
    for (size_t start = 0; start < picture.size(); start += width) {
        text.append(picture, start, width);
        text += '\n';
    }
    return text;
}
