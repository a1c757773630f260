#include "visual/vector_font.h"

#include "song/song_view.h"
#include "visual/rasteriser.h"

const uint32_t kArcStrokes[6] = {
    strokeWord(4, -8, 4, -64),   // top cap
    strokeWord(1, -2, 4, -64),   // upper bowl, top half
    strokeWord(1, -2, 4, 64),    // upper bowl, bottom half
    strokeWord(-1, 2, 4, -64),   // lower bowl, top half
    strokeWord(-1, 2, 4, 64),    // lower bowl, bottom half
    strokeWord(-4, 8, 4, 64),    // bottom cap
};

const uint32_t kLineStrokes[17] = {
    strokeWord(0, -8, -2, -4),   // left side, y -8 to -4
    strokeWord(-2, -4, -3, -2),  // left side, y -4 to -2
    strokeWord(-3, -2, -5, 2),   // left side, y -2 to 2
    strokeWord(-5, 2, -6, 4),    // left side, y 2 to 4
    strokeWord(-6, 4, -8, 8),    // left side, y 4 to 8
    strokeWord(8, -8, 6, -4),    // right side, y -8 to -4
    strokeWord(6, -4, 5, -2),    // right side, y -4 to -2
    strokeWord(5, -2, 3, 2),     // right side, y -2 to 2
    strokeWord(3, 2, 2, 4),      // right side, y 2 to 4
    strokeWord(2, 4, 0, 8),      // right side, y 4 to 8
    strokeWord(-3, -2, 3, 2),    // diagonal, left at y -2 to right at y 2
    strokeWord(-6, 4, 5, -2),    // diagonal, left at y 4 to right at y -2
    strokeWord(-2, -4, 6, -4),   // bar at y -4
    strokeWord(-4, 0, 4, 0),     // bar at y 0
    strokeWord(-6, 4, 2, 4),     // bar at y 4
    strokeWord(-4, -4, 0, -4),   // short bar at y -4 around the left side
    strokeWord(0, 0, 3, 2),      // centre to the right side at y 2
};

const uint32_t kExtraSegment = strokeWord(0, 0, 5, -2);  // centre to the right side at y -2

uint32_t glyphFlags(const uint8_t* glyphTable, uint32_t index) {
    if (index >= kGlyphCount) return 0;
    const uint8_t* entry = glyphTable + kGlyphEntryBytes * index;
    return readWord(entry) | static_cast<uint32_t>(entry[2]) << 16;
}

void drawGlyph(Picture& picture, const uint8_t* glyphTable, uint32_t index) {
    const uint32_t flags = glyphFlags(glyphTable, index);
    if ((flags & kNoLeadBit) == 0) picture.penX = static_cast<float>(picture.penX + 3.0);
    if (flags & kWidenBit) picture.penX = static_cast<float>(picture.penX + 3.0);
    for (uint32_t i = 0; i < 6; ++i) {
        if (flags & 1u << i) drawArc(picture, kArcStrokes[i]);
    }
    for (uint32_t i = 0; i < 17; ++i) {
        if (flags & 1u << (6 + i)) drawLine(picture, kLineStrokes[i]);
    }
    if (flags & kExtraSegmentBit) drawLine(picture, kExtraSegment);
    if ((flags & kWideStrokeBits) != 0 || flags == 0) {
        picture.penX = static_cast<float>(picture.penX + 8.0);
    } else if (flags & kWidenBit) {
        picture.penX = static_cast<float>(picture.penX + 3.0);
    }
}
