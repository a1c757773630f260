#pragma once
#include <cstdint>

#include "song/format.h"
#include "visual/picture.h"

// The vector font: a repertoire of strokes laid out in one slanted design box
// (upright u from -4 to 4, y from -8 at the top to 8 at the bottom, stored
// as x = u - y / 2), and a 24-bit flag word per glyph in the song's glyph
// table saying which strokes a glyph uses and how far the pen moves.

extern const uint32_t kArcStrokes[6];    // flag bits 0 to 5
extern const uint32_t kLineStrokes[17];  // flag bits 6 to 22
extern const uint32_t kExtraSegment;     // also drawn with bit 22

constexpr uint32_t kExtraSegmentBit = 1u << 22;
constexpr uint32_t kWidenBit = 1u << 21;
constexpr uint32_t kNoLeadBit = 1u << 23;
// Every stroke but the five left-side segments and the short bar: a glyph
// using one of them is a full cell wide.
constexpr uint32_t kWideStrokeBits = 0x3Fu | 0x3FFu << 11 | kExtraSegmentBit;

// The flag word of a glyph code in the song's glyph table; codes without an
// entry are blank.
uint32_t glyphFlags(const uint8_t* glyphTable, uint32_t index);

// Draws a glyph at the pen into the brightness buffer and advances penX.
void drawGlyph(Picture& picture, const uint8_t* glyphTable, uint32_t index);
