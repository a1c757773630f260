#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "brightness_window.h"
#include "visual/angle_series.h"
#include "visual/frame_composer.h"
#include "visual/rasteriser.h"
#include "visual/vector_font.h"

namespace {

using Cell = std::pair<int, int>;  // column, row
using Lit = std::map<Cell, int>;   // brightness of every cell that is not 0

constexpr uint32_t kColumns = 40;
constexpr uint32_t kRows = 24;

class RasteriserTest : public PictureTest {
protected:
    void SetUp() override { openBrightnessWindow(kColumns, kRows, 20.0f, 12.0f); }

    // Every lit cell of the whole buffer, so writes outside the window show.
    Lit lit() const {
        Lit cells;
        for (uint32_t i = 0; i < kBrightnessBufferSize; ++i) {
            if (picture.brightnessBuffer[i] != 0) cells[{int(i % kColumns), int(i / kColumns)}] = picture.brightnessBuffer[i];
        }
        return cells;
    }
};

TEST_F(RasteriserTest, PointSpreadsOverFourCellsWithRoundedWeights) {
    struct Case {
        double x, y;
        Lit expected;
    };
    const Case cases[] = {
        {0.0, 0.0, {{{20, 12}, 255}}},
        // 127.5 goes to the even 128, shown 'x' in both cells.
        {0.5, 0.0, {{{20, 12}, 128}, {{21, 12}, 128}}},
        {0.0, -0.5, {{{20, 11}, 128}, {{20, 12}, 128}}},
        // 63.75 rounds to 64 in each of the four cells, shown '+'.
        {0.5, 0.5, {{{20, 12}, 64}, {{20, 13}, 64}, {{21, 13}, 64}, {{21, 12}, 64}}},
        {0.25, 0.0, {{{20, 12}, 191}, {{21, 12}, 64}}},
        // A weight below 1/510 adds nothing.
        {0.001, 0.0, {{{20, 12}, 255}}},
    };
    for (const Case& c : cases) {
        zeroFill(picture.brightnessBuffer, kBrightnessBufferSize);
        plotPoint(picture, c.x, c.y);
        EXPECT_EQ(lit(), c.expected) << "point " << c.x << ", " << c.y;
    }
}

TEST_F(RasteriserTest, CellsOutsideTheWindowAreSkippedWithoutWrapping) {
    const Cell outside[] = {{-1, 0}, {int(kColumns), 0}, {0, -1}, {0, int(kRows)}, {-1, 5},
                            {int(kColumns), 5}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (const Cell& c : outside) addToCell(picture, c.first, c.second, 1.0);
    EXPECT_TRUE(lit().empty());
    addToCell(picture, kColumns - 1, kRows - 1, 1.0);
    addToCell(picture, 0, 0, 1.0);
    EXPECT_EQ(lit(), (Lit{{{int(kColumns) - 1, int(kRows) - 1}, 255}, {{0, 0}, 255}}));
}

TEST_F(RasteriserTest, BrightnessSaturatesWhereStrokesCross) {
    drawLine(picture, strokeWord(-4, 0, 4, 0));
    drawLine(picture, strokeWord(0, -3, 0, 3));
    const Lit cells = lit();
    EXPECT_EQ(cells.size(), 9u + 7u - 1u);
    for (const auto& [cell, brightness] : cells) EXPECT_EQ(brightness, 255) << cell.first << ", " << cell.second;
    addToCell(picture, 0, 0, 0.5);
    addToCell(picture, 0, 0, 0.5);
    EXPECT_EQ(picture.brightnessBuffer[0], 255);
}

TEST_F(RasteriserTest, LinesPlotOnePointPerCellAlongTheMajorAxis) {
    struct Case {
        uint32_t stroke;
        Lit expected;
    };
    const Case cases[] = {
        // A left-side segment: whole and half columns, '#' or pairs of 'x'.
        {strokeWord(-3, -2, -5, 2),
         {{{17, 10}, 255}, {{16, 11}, 128}, {{17, 11}, 128}, {{16, 12}, 255}, {{15, 13}, 128},
          {{16, 13}, 128}, {{15, 14}, 255}}},
        // Equal extents step along y; the x step is dx / dy.
        {strokeWord(0, 0, 2, 2), {{{20, 12}, 255}, {{21, 13}, 255}, {{22, 14}, 255}}},
        {strokeWord(3, 3, 3, 3), {{{23, 15}, 255}}},
        // The extra segment: x steps by 1, y by -0.4 held as a float.
        {strokeWord(0, 0, 5, -2),
         {{{20, 12}, 255}, {{21, 11}, 102}, {{21, 12}, 153}, {{22, 11}, 204}, {{22, 12}, 51},
          {{23, 10}, 51}, {{23, 11}, 204}, {{24, 10}, 153}, {{24, 11}, 102}, {{25, 10}, 255}}},
    };
    for (const Case& c : cases) {
        zeroFill(picture.brightnessBuffer, kBrightnessBufferSize);
        drawLine(picture, c.stroke);
        EXPECT_EQ(lit(), c.expected) << std::hex << c.stroke;
    }
}

TEST_F(RasteriserTest, ArcRunsFromRightToLeftThroughItsSlantedApex) {
    // Upper bowl of the design: centre (1, -2), r 4, bulging upward.
    drawArc(picture, kArcStrokes[1]);
    const Lit cells = lit();
    EXPECT_EQ(cells.at({25, 10}), 255);  // theta 0: (cx + r, cy) exactly
    EXPECT_GE(cells.at({17, 10}), 250);  // theta ~ pi: (cx - r, cy)
    // The apex (cx - A / 2, cy + A) = (2.008, -4.016), at window (22.008, 7.984).
    EXPECT_EQ(cells.at({22, 7}), 4);
    EXPECT_EQ(cells.at({22, 8}), 255);
    for (const auto& [cell, brightness] : cells) {
        EXPECT_TRUE(cell.first >= 17 && cell.first <= 26 && cell.second >= 7 && cell.second <= 10)
            << cell.first << ", " << cell.second;
    }
}

TEST(AngleSeries, MatchesTheLibraryAcrossTheHalfTurn) {
    for (int i = 0; i <= 1000; ++i) {
        const double angle = i * (3.15 / 1000);
        const SineCosine sc = halfTurnSineCosine(angle);
        EXPECT_NEAR(sc.sine, std::sin(angle), 4e-16) << angle;
        EXPECT_NEAR(sc.cosine, std::cos(angle), 4e-16) << angle;
    }
    EXPECT_EQ(halfTurnSineCosine(0.0).sine, 0.0);
    EXPECT_EQ(halfTurnSineCosine(0.0).cosine, 1.0);
}

}  // namespace
