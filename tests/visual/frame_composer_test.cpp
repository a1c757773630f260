/*
 * Checks drawScreen through FrameTest. Each frame is drawn into a CaptureConsole and compared with
 * values worked out independently: noise marks from noiseAfterSeed above the middle row (rows /
 * 2), the band formula below it, message text, and glyph brightness. Further tests cover windows
 * too small, too large or resized between frames. drawFrame sets frameCount to frame - 1, so one
 * draw produces frame number `frame`. Each frame writes one cell fewer than columns x rows.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "frame_fixture.h"

namespace {

// Indexed by (noise + frame) % 8: over eight frames each mark shows '+' six times and '-' twice.
const char kMarks[] = "++++++--";

bool onlyChars(const std::string& text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
}

TEST_F(FrameTest, FirstFrameStartsThePenAt996AndPhasesEveryMark) {
    noise.state = 0x1234567;
    const CaptureConsole console = drawFrame(80, 25, 1);
    EXPECT_EQ(picture.frameCount, 1u);
    // The pen starts at 996 and moves four columns left each frame: frame 247 puts it at 996 - 4 *
    // 246 = 12.
    EXPECT_EQ(picture.penX, 996.0f);
    EXPECT_EQ(picture.penY, 12.0f);
    // The marks come from the fixed frame seed whatever noise.state holds, and the frame leaves
    // noise.state as it found it.
    EXPECT_EQ(noise.state, 0x1234567u);
    const std::vector<uint32_t> noise = noiseAfterSeed(80 * 12);
    int marks = 0;
    for (uint32_t i = 0; i < noise.size(); ++i) {
        // A cell shows a mark only when its noise value is below 2^26, out of register values
        // below 2^31.
        const char expected = noise[i] < (1u << 26) ? kMarks[(noise[i] + 1) % 8] : ' ';
        ASSERT_EQ(console.written[i], expected) << "cell " << i;
        marks += expected != ' ';
    }
    EXPECT_GT(marks, 10);
}

TEST_F(FrameTest, WindowSplitsIntoMarksAboveAndBandsFromTheMiddleRow) {
    struct Case {
        int32_t columns, rows;
        uint32_t middleRow;
    };
    const Case cases[] = {{80, 25, 12}, {80, 24, 12}, {33, 7, 3}, {50, 2, 1}, {2, 2, 1}};
    for (const Case& c : cases) {
        for (uint32_t frame : {1u, 7u}) {
            const CaptureConsole console = drawFrame(c.columns, c.rows, frame);
            const uint32_t cells = c.columns * c.rows;
            // The bottom-right cell is never written, so each frame writes columns x rows - 1
            // characters in one write, after the cursor is placed once.
            ASSERT_EQ(console.written.size(), cells - 1) << c.columns << "x" << c.rows;
            EXPECT_EQ(picture.frameBytes, cells - 1);
            EXPECT_EQ(picture.consoleWidth, uint32_t(c.columns));
            EXPECT_EQ(picture.consoleRows, uint32_t(c.rows));
            EXPECT_EQ(picture.penY, float(c.middleRow));
            EXPECT_EQ(console.writes, 1);
            EXPECT_EQ(console.cursorPlacements, 1);
            EXPECT_EQ(console.cursorColumn, 0);
            EXPECT_EQ(console.cursorRow, 0);
            const uint32_t split = c.columns * c.middleRow;
            // Upper field: exactly the marks of the noise; lower field: no marks.
            const std::vector<uint32_t> noise = noiseAfterSeed(split);
            for (uint32_t i = 0; i < split; ++i) {
                const char expected = noise[i] < (1u << 26) ? kMarks[(noise[i] + frame) % 8] : ' ';
                ASSERT_EQ(console.written[i], expected) << c.columns << "x" << c.rows << " cell " << i;
            }
            // Below the middle row only band characters appear.
            EXPECT_TRUE(onlyChars(console.written.substr(split), "x- ")) << c.columns << "x" << c.rows;
        }
    }
}

TEST_F(FrameTest, CursorGoesToTheTopLeftOfTheVisibleWindow) {
    CaptureConsole console(80, 25);
    console.geometry = {120, 3, 200, 229};  // scrolled down and sideways
    draw(console);
    EXPECT_EQ(console.cursorColumn, 3);
    EXPECT_EQ(console.cursorRow, 200);
    // The geometry reads as width, left, top, bottom: rows 200 to 229 are 30 rows of 120, and the
    // cursor goes to (3, 200).
    EXPECT_EQ(console.written.size(), 120u * 30 - 1);
}

TEST_F(FrameTest, MarksStayOnTheirCellsAndShowDashesTwoFramesInEight) {
    std::string frames[8];
    for (uint32_t f = 0; f < 8; ++f) frames[f] = drawFrame(80, 25, 40 + f).written;
    int marks = 0;
    for (uint32_t i = 0; i < 80 * 12; ++i) {
        int dashes = 0;
        for (const std::string& picture : frames) {
            // A cell blank in one frame is blank in all eight, so marks keep their cells and only
            // their character cycles.
            ASSERT_EQ(picture[i] == ' ', frames[0][i] == ' ') << "cell " << i;
            dashes += picture[i] == '-';
        }
        if (frames[0][i] == ' ') continue;
        ++marks;
        EXPECT_EQ(dashes, 2) << "cell " << i;
    }
    EXPECT_GT(marks, 10);
}

// The lower field's row values, worked out here from the band formulas.
struct BandRow {
    double tg;      // t x g: where it reaches 0.3 the row has no '-'
    double rLimit;  // R
};

BandRow bandRow(uint32_t rows, uint32_t row, uint32_t frame) {
    const uint32_t middle = rows / 2;
    // For 25 rows at row 12 and frame 1: middle 12 and g = 1/12; p = 229/19 ≈ 12.053; t ≈ 0.895;
    // t·g ≈ 0.075, a faint row that must show a dash.
    const double g = double(row - middle + 1) / middle;
    // 1/19 enters rounded to float precision, not as the double quotient.
    const double p = (19.0 * (1.0 / g) + frame) * double(1.0f / 19.0f);
    // t is a triangle wave of p's fraction: 1 at fraction 0 and 0 at fraction 0.5.
    const double t = std::fabs(2.0 * (p - std::floor(p) - 0.5));
    return {t * g, double(std::llrint(t * g * 1342177280.0)) + 671088640.0};
}

TEST_F(FrameTest, LowerFieldShowsDashesOnlyWhereTheBandIsFaint) {
    struct Case {
        int32_t columns, rows;
        uint32_t frame;
    };
    // 80 x 3 at frame 9 and 80 x 5 at frame 3: the last row's R passes 2^31.
    const Case cases[] = {{80, 25, 1}, {80, 25, 10}, {120, 40, 77}, {80, 3, 9}, {80, 5, 3}, {80, 21, 2}};
    int faintRows = 0;
    int strongRows = 0;
    for (const Case& c : cases) {
        // The appended space stands in for the unwritten bottom-right cell, so the last row has
        // full width.
        const std::string picture = drawFrame(c.columns, c.rows, c.frame).written + ' ';
        for (uint32_t row = c.rows / 2; row < uint32_t(c.rows); ++row) {
            const std::string cells = picture.substr(row * c.columns, c.columns);
            const BandRow band = bandRow(c.rows, row, c.frame);
            // Rows with t·g between 0.2 and 0.3 are not checked either way.
            if (band.tg >= 0.3) {
                ++strongRows;
                EXPECT_EQ(cells.find('-'), std::string::npos) << c.columns << "x" << c.rows << " row " << row;
            } else if (band.tg < 0.2) {
                ++faintRows;
                EXPECT_NE(cells.find('-'), std::string::npos) << c.columns << "x" << c.rows << " row " << row;
            }
            // With R beyond 2^30 + 2^29 not even the band centre can reach T - 2^29.
            if (band.rLimit >= 1610612736.0) {
                EXPECT_EQ(cells, std::string(c.columns, ' ')) << c.columns << "x" << c.rows << " row " << row;
            }
        }
    }
    EXPECT_GT(faintRows, 5);
    EXPECT_GT(strongRows, 5);
}

TEST_F(FrameTest, MessageLinesAfterTheFirstStartAtColumnFour) {
    SongBuilder song;
    // In a 20 x 6 window "AB" fills row 0, "CD" row 1 from column 4, the empty line skips row 2,
    // and the long line starts row 3 at column 4.
    song.setMessage("AB\nCD\n\nEFGHIJKLMNOPQRSTUVWXYZ");
    use(song);
    const std::string picture = drawFrame(20, 6, 3).written;
    EXPECT_EQ(picture.substr(0, 2), "AB");
    EXPECT_EQ(picture.substr(20 + 4, 2), "CD");
    EXPECT_EQ(picture.substr(60 + 4, 16), "EFGHIJKLMNOPQRST");
    // The long line runs on into the next row from its column 0.
    EXPECT_EQ(picture.substr(80, 6), "UVWXYZ");
    // The empty line keeps the row's background: the row the message skips.
    const std::string plain = [&] {
        use(SongBuilder());
        return drawFrame(20, 6, 3).written;
    }();
    // The message overlays only its own characters; every other cell keeps the plain background.
    EXPECT_EQ(picture.substr(40, 20), plain.substr(40, 20));
    EXPECT_EQ(picture.substr(2, 18), plain.substr(2, 18));
    EXPECT_EQ(picture.substr(20, 4), plain.substr(20, 4));
}

TEST_F(FrameTest, MessagePastTheLastRowIsCutAtTheWindow) {
    SongBuilder song;
    song.setMessage(std::string(100, 'M') + "\n\n\n\n\n\n\n\n\n\n\n\nZZZZ");
    use(song);
    memset(picture.charBuffer, '?', kCharBufferSize);
    const std::string written = drawFrame(10, 4, 1).written;
    // 100 'M's cover all 40 cells of the 10 x 4 window; 39 are written, and the rest of the
    // message is dropped.
    EXPECT_EQ(written, std::string(39, 'M'));
    EXPECT_EQ(picture.charBuffer[39], 'M');  // the bottom-right cell: composed, never written
    // Cells past the window are never composed, so the '?' fill survives.
    for (uint32_t i = 40; i < 400; ++i) ASSERT_EQ(picture.charBuffer[i], '?') << i;
}

TEST_F(FrameTest, TouchedCellsShowTheirBrightnessOverAnythingBeneath) {
    SongBuilder song;
    song.setMessage("MESSAGE TEXT UNDER THE GLYPHS\n" + std::string(2000, 'M'));
    song.setGlyph(0, 0x7FFFFF);
    song.setGlyph(1, 0x3F);
    song.setGlyph(2, 1u << 17 | 1u << 16);
    song.setGlyphCodes({0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
    use(song);
    SongBuilder bare;
    bare.setMessage("MESSAGE TEXT UNDER THE GLYPHS\n" + std::string(2000, 'M'));
    const uint32_t frame = 247;  // the pen starts at column 12
    const std::string withGlyphs = drawFrame(80, 25, frame).written;
    // Copied now because the next frame draws into the same brightness buffer.
    const std::vector<uint8_t> brightness(picture.brightnessBuffer, picture.brightnessBuffer + 1999);
    // The glyph line runs on through the middle row as far as twelve glyphs reach.
    EXPECT_EQ(picture.penX, float(12 + 4 * (14 + 11 + 11)));
    use(bare);
    const std::string without = drawFrame(80, 25, frame).written;
    int levels[4] = {};
    for (uint32_t i = 0; i < 1999; ++i) {
        const uint8_t b = brightness[i];
        // A touched cell shows " +x#"[b / 64] over message text: brightness 1 to 63 shows a space,
        // 64 to 127 '+', 128 to 191 'x', 192 and up '#'.
        ASSERT_EQ(withGlyphs[i], b == 0 ? without[i] : " +x#"[b / 64]) << i << " brightness " << int(b);
        if (b != 0) ++levels[b / 64];
    }
    for (int level = 0; level < 4; ++level) EXPECT_GT(levels[level], 0) << level;
}

TEST_F(FrameTest, WindowsThatCannotHoldAPictureDrawNothing) {
    struct Case {
        const char* what;
        ConsoleGeometry geometry;
        bool known;
    };
    const Case cases[] = {
        {"failed query", {80, 0, 0, 24}, false},
        {"one row", {80, 0, 0, 0}, true},
        {"no columns", {0, 0, 0, 24}, true},
        {"negative width", {-80, 0, 0, 24}, true},
        {"bottom above top", {80, 0, 10, 5}, true},
        {"wider than the buffer", {131073, 0, 0, 24}, true},
        {"one row fits the buffer", {70000, 0, 0, 24}, true},
    };
    // 70000 columns leave room for one row only, and a single row draws nothing, as a one-row
    // window does.
    for (const Case& c : cases) {
        CaptureConsole console(1, 1);
        console.geometry = c.geometry;
        console.known = c.known;
        picture.frameCount = 4;
        noise.state = 77;
        draw(console);
        EXPECT_EQ(console.writes, 0) << c.what;
        EXPECT_EQ(console.cursorPlacements, 0) << c.what;
        EXPECT_EQ(picture.frameBytes, 0u) << c.what;
        EXPECT_EQ(noise.state, 77u) << c.what;
        // Even a frame that draws nothing advances frameCount and leaves noise.state alone.
        EXPECT_EQ(picture.frameCount, 5u) << c.what;
    }
}

TEST_F(FrameTest, WindowsLargerThanTheBufferAreDrawnAsTheRowsThatFit) {
    struct Case {
        int32_t columns, rows;
        uint32_t rowsShown;
    };
    // Rows shown = buffer cells / columns, capped at the window's rows: 1000 columns give 131 rows
    // and 32767 give 4.
    const Case cases[] = {{1000, 1000, 131}, {512, 256, 256}, {512, 257, 256}, {32767, 100, 4}};
    for (const Case& c : cases) {
        const CaptureConsole console = drawFrame(c.columns, c.rows, 9);
        EXPECT_EQ(picture.consoleRows, c.rowsShown) << c.columns << "x" << c.rows;
        EXPECT_EQ(console.written.size(), c.columns * c.rowsShown - 1) << c.columns << "x" << c.rows;
        EXPECT_LE(console.written.size(), kCharBufferSize);
        // The middle row follows the rows shown, not the window's rows.
        EXPECT_EQ(picture.penY, float(c.rowsShown / 2));
    }
}

TEST_F(FrameTest, ResizingBetweenFramesFollowsTheNewWindow) {
    drawFrame(80, 25, 1);
    const CaptureConsole console = drawFrame(40, 10, 2);
    EXPECT_EQ(console.written.size(), 399u);
    EXPECT_EQ(picture.penY, 5.0f);
    // Redrawing frame 2 at 40 x 10 gives the same picture, so nothing from the 80 x 25 frame
    // carries over.
    EXPECT_EQ(console.written, drawFrame(40, 10, 2).written);
}

}  // namespace
