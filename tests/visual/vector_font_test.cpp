/*
 * Tests the vector font by comparing what drawGlyph leaves in the brightness buffer with the same
 * strokes drawn directly by drawArc and drawLine at a shifted pen. Each glyph's flag word is read
 * in this order: bits 0 to 5 pick entries of kArcStrokes, bits 6 to 22 pick entries of
 * kLineStrokes, and kExtraSegmentBit adds kExtraSegment. Every test builds its glyph table with
 * SongBuilder and points song_ at the built tables before calling drawGlyph. The fixture opens a
 * 60 by 30 window with the pen at (20, 15).
 */
#include <gtest/gtest.h>

#include <vector>

#include "brightness_window.h"
#include "song/song_builder.h"
#include "visual/frame_composer.h"
#include "visual/rasteriser.h"
#include "visual/vector_font.h"

namespace {

constexpr uint32_t kColumns = 60;
constexpr uint32_t kRows = 30;

constexpr uint32_t kBar = 1u << 19;        // wide: bar at y 0
constexpr uint32_t kLeftSide = 1u << 8;    // left side, y -2 to 2
constexpr uint32_t kShortBar = 1u << 21;   // also widens

class VectorFontTest : public PictureTest {
protected:
    std::vector<uint8_t> window() const {
        return {picture.brightnessBuffer, picture.brightnessBuffer + kColumns * kRows};
    }

    void SetUp() override { openBrightnessWindow(kColumns, kRows, 20.0f, 15.0f); }

    // The built tables are kept in tables_ because song_ is only a view into them and must not
    // outlive them.
    void useGlyph(uint32_t code, uint32_t flags) {
        SongBuilder builder;
        builder.setGlyph(code, flags);
        tables_ = builder.tables();
        song_ = tables_.view();
    }

    // What the glyph's strokes draw with the pen `lead` columns to the right.
    std::vector<uint8_t> strokesAt(float penX, float lead, uint32_t flags) {
        // The buffer is cleared before drawing so only this glyph's strokes are captured. It is
        // cleared again afterwards so the drawGlyph call under test starts from a blank buffer.
        zeroFill(picture.brightnessBuffer, kBrightnessBufferSize);
        picture.penX = penX + lead;
        for (uint32_t i = 0; i < 6; ++i) {
            if (flags & 1u << i) drawArc(picture, kArcStrokes[i]);
        }
        for (uint32_t i = 0; i < 17; ++i) {
            if (flags & 1u << (6 + i)) drawLine(picture, kLineStrokes[i]);
        }
        if (flags & kExtraSegmentBit) drawLine(picture, kExtraSegment);
        std::vector<uint8_t> cells = window();
        zeroFill(picture.brightnessBuffer, kBrightnessBufferSize);
        return cells;
    }

    SongTables tables_;
};

// A code that was never set reads back as 0, as code 1 shows. The two values set read back as the
// same 24-bit words.
TEST_F(VectorFontTest, GlyphFlagsAreThreeLittleEndianBytes) {
    SongBuilder builder;
    builder.setGlyph(0, 0x123456);
    builder.setGlyph(47, 0xFEDCBA);
    const SongTables tables = builder.tables();
    song_ = tables.view();
    EXPECT_EQ(glyphFlags(glyphTable(), 0), 0x123456u);
    EXPECT_EQ(glyphFlags(glyphTable(), 1), 0u);
    EXPECT_EQ(glyphFlags(glyphTable(), 47), 0xFEDCBAu);
}

TEST_F(VectorFontTest, PenAdvancesByTheKindOfFlagWord) {
    struct Case {
        const char* kind;
        uint32_t flags;
        float lead;   // columns moved before the strokes are drawn
        float total;  // columns moved in all
    };
    const Case cases[] = {
        {"blank", 0, 3, 11},
        {"wide", kBar, 3, 11},
        {"wide, widened", kBar | kWidenBit, 6, 14},
        {"wide, no lead", kBar | kNoLeadBit, 0, 8},
        {"left side only", kLeftSide, 3, 3},
        {"wide, widened, no lead", kBar | kWidenBit | kNoLeadBit, 3, 11},
        {"short bar (widens)", kShortBar, 6, 9},
        {"short bar, no lead", kShortBar | kNoLeadBit, 3, 6},
        {"left side, no lead", kLeftSide | kNoLeadBit, 0, 0},
        {"no stroke, no lead", kNoLeadBit, 0, 0},
        {"arc", 1u << 3, 3, 11},
        {"extra segment", kExtraSegmentBit, 3, 11},
    };
    // Each case draws the expected strokes at 20 + lead and expects the pen to end at 20 + total.
    // For example, "wide, widened" draws at 26 and leaves the pen at 34, while "left side only"
    // leaves the pen at 23, where its strokes began.
    for (const Case& c : cases) {
        useGlyph(5, c.flags);
        const std::vector<uint8_t> expected = strokesAt(20.0f, c.lead, c.flags);
        picture.penX = 20.0f;
        drawGlyph(picture, glyphTable(), 5);
        EXPECT_EQ(picture.penX, 20.0f + c.total) << c.kind;
        EXPECT_EQ(window(), expected) << c.kind;
    }
}

// Only code 47 is set, so codes 48 to 62 have no entry. Each of them must move the pen 11 columns,
// from 20 to 31, exactly as the blank case does, and must leave every cell at 0.
TEST_F(VectorFontTest, CodesWithoutAnEntryDrawNothingAndMoveLikeABlank) {
    useGlyph(47, kBar);
    for (uint32_t code = 48; code <= 62; ++code) {
        picture.penX = 20.0f;
        drawGlyph(picture, glyphTable(), code);
        EXPECT_EQ(picture.penX, 31.0f) << code;
    }
    EXPECT_EQ(window(), std::vector<uint8_t>(kColumns * kRows, 0));
}

TEST_F(VectorFontTest, CentreStrokeDrawsBothSegmentsFromTheCentre) {
    useGlyph(0, kExtraSegmentBit);
    picture.penX = 20.0f;
    drawGlyph(picture, glyphTable(), 0);
    // Pen after the lead: (23, 15). Ends at (3, 2) and (5, -2), centre shared.
    EXPECT_EQ(picture.brightnessBuffer[15 * kColumns + 23], 255);
    // Row 17 is 15 + 2, so a positive y moves down the rows.
    EXPECT_EQ(picture.brightnessBuffer[17 * kColumns + 26], 255);
    EXPECT_EQ(picture.brightnessBuffer[13 * kColumns + 28], 255);
}

TEST_F(VectorFontTest, GlyphsPartlyOutsideTheWindowKeepOnlyTheirInsideCells) {
    // These bits cover all six arcs and all 17 lines.
    const uint32_t everyStroke = 0x7FFFFF;
    useGlyph(0, everyStroke);
    struct Case {
        float penX, penY;
    };
    // Left edge, right edge, above, below, and far beyond any window.
    const Case cases[] = {{-6, 15}, {54, 15}, {20, 2}, {20, 27}, {-1.7e10f, 15}, {1.0e9f, 15}};
    for (const Case& c : cases) {
        // The same glyph in a window large enough to hold it whole, shifted.
        const uint32_t margin = 20;
        // The reference is the same glyph drawn in a window 20 cells larger on every side, with
        // the pen shifted by the same margin. It is then cropped back to 60 by 30.
        openBrightnessWindow(kColumns + 2 * margin, kRows + 2 * margin, c.penX + margin, c.penY + margin);
        drawGlyph(picture, glyphTable(), 0);
        std::vector<uint8_t> expected(kColumns * kRows, 0);
        for (uint32_t row = 0; row < kRows; ++row) {
            for (uint32_t column = 0; column < kColumns; ++column) {
                expected[row * kColumns + column] =
                    picture.brightnessBuffer[(row + margin) * picture.consoleWidth + column + margin];
            }
        }
        openBrightnessWindow(kColumns, kRows, c.penX, c.penY);
        drawGlyph(picture, glyphTable(), 0);
        EXPECT_EQ(window(), expected) << c.penX << ", " << c.penY;
        // The expected pen is computed in double and rounded to float. At -1.7e10 the 14-column
        // advance is smaller than float spacing, so the position stays the same.
        EXPECT_EQ(picture.penX, static_cast<float>(c.penX + 3.0 + 3.0 + 8.0)) << c.penX;
        // Cells past the 60 by 30 window must stay 0, so clipped strokes may not spill into the
        // rest of the buffer.
        for (uint32_t i = kColumns * kRows; i < kBrightnessBufferSize; ++i) ASSERT_EQ(picture.brightnessBuffer[i], 0) << i;
    }
}

}  // namespace
