#pragma once
// The picture's own state: the two cell buffers a frame is composed in, the
// frame counter, the window's size as the last frame found it and the glyph
// pen. It borrows the engine's noise source only while it draws a frame.
#include <cstdint>

constexpr uint32_t kCharBufferSize = 131072;
constexpr uint32_t kBrightnessBufferSize = 131584;

struct Picture {
    uint32_t frameCount;
    uint32_t frameBytes;    // cells written by the last frame, 0 when none
    uint32_t consoleWidth;
    uint32_t consoleRows;
    float penX;
    float penY;
    uint8_t charBuffer[kCharBufferSize];
    uint8_t brightnessBuffer[kBrightnessBufferSize];
};
