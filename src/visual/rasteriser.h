#pragma once
#include <cstdint>

#include "visual/picture.h"

// Strokes of the vector font drawn into the brightness buffer. A stroke word
// holds four signed bytes, the lowest byte first: (cx, cy, r, a) for an arc,
// (x0, y0, x1, y1) for a line. Coordinates are glyph coordinates in cells,
// relative to the pen.

constexpr uint32_t strokeWord(int8_t b0, int8_t b1, int8_t b2, int8_t b3) {
    return static_cast<uint8_t>(b0) | static_cast<uint32_t>(static_cast<uint8_t>(b1)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b2)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b3)) << 24;
}

// A half-ellipse from (cx + r, cy) to (cx - r, cy), its vertical radius
// a / 127 of r, slanted like the rest of the design.
void drawArc(Picture& picture, uint32_t stroke);
// One point per cell along the major axis, both ends included.
void drawLine(Picture& picture, uint32_t stroke);
// Spreads one point over the four cells around it with bilinear weights.
void plotPoint(Picture& picture, double x, double y);
// Adds weight x 255 to one cell of the window, saturating at 255; cells
// outside the window are skipped.
void addToCell(Picture& picture, int32_t column, int32_t row, double weight);
