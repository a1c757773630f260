#pragma once
#include <cstdint>

#include "player/player_context.h"
#include "visual/frame_composer.h"

// A cleared brightness buffer under a window of columns x rows, with the
// glyph pen at (penX, penY): what the rasteriser finds inside a frame.
inline void openBrightnessWindow(uint32_t columns, uint32_t rows, float penX, float penY) {
    zeroFill(gBrightnessBuffer, kBrightnessBufferSize);
    gContext.consoleWidth = columns;
    gContext.consoleRows = rows;
    gContext.penX = penX;
    gContext.penY = penY;
}
