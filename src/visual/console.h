#pragma once
#include <cstdint>

// What the frame composer reads of the console window: the screen buffer's
// width and the visible window's rectangle.
struct ConsoleGeometry {
    int32_t bufferWidth;  // columns of the screen buffer
    int32_t windowLeft;
    int32_t windowTop;
    int32_t windowBottom;  // inclusive
};

// The console as the frame composer sees it. The platform layer implements
// it over the real console or terminal; tests and `songtool screen` capture.
class Console {
public:
    virtual ~Console() = default;
    // False when there is no console to query: nothing is drawn then.
    virtual bool queryGeometry(ConsoleGeometry& geometry) = 0;
    virtual void placeCursor(int32_t column, int32_t row) = 0;
    virtual void write(const char* bytes, uint32_t count) = 0;
};
