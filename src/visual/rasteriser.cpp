/*
 * Draws vector-font strokes into the brightness buffer. drawArc and drawLine unpack a stroke word
 * into signed bytes and sample points along the stroke. plotPoint offsets each point by the pen
 * and splits it over the four cells around it. addToCell adds a weight to one cell, clipped to the
 * window and saturated. Points accumulate, so overlapping strokes brighten shared cells up to 255.
 */
#include "visual/rasteriser.h"

#include <cmath>

#include "visual/angle_series.h"

namespace {

constexpr double kPi = 3.141592653589793116;
// 1/127 as the 32-bit float the arc's vertical radius is scaled by.
constexpr float kArcHeightScale = 1.0f / 127.0f;
// Beyond this a point is far outside any window, and its cell index would
// not fit the 32-bit coordinates of addToCell.
constexpr double kCoordinateLimit = 1073741824.0;

// Byte 0 is the lowest. Casting through uint8_t and then int8_t sign-extends, so 0xC0 reads as
// -64.
int8_t strokeByte(uint32_t stroke, int index) {
    return static_cast<int8_t>(static_cast<uint8_t>(stroke >> (8 * index)));
}

}  // namespace

void drawArc(Picture& picture, uint32_t stroke) {
    const int32_t cx = strokeByte(stroke, 0);
    const int32_t cy = strokeByte(stroke, 1);
    const int32_t r = strokeByte(stroke, 2);
    const int32_t a = strokeByte(stroke, 3);
    // height is a/127 of r; for example, a -64 and r 4 give about -2.016. A negative a mirrors
    // every y offset about cy.
    const float height = static_cast<float>(a * static_cast<double>(kArcHeightScale) * r);
    // For r 4, steps is lrint(12.57), which is 13. The loop then plots 15 points with angleStep
    // π/14, so the angles run from 0 to about π.
    const long steps = std::lrint(kPi * r);
    const float angleStep = static_cast<float>(kPi / static_cast<double>(steps + 1));
    double angle = 0.0;
    for (long point = 0; point < steps + 2; ++point) {
        const SineCosine sc = halfTurnSineCosine(angle);
        // Half the vertical offset is taken off x, the same slant as x = u - y / 2 in the design
        // box.
        const double x = cx + r * sc.cosine - 0.5 * height * sc.sine;
        const double y = cy + height * sc.sine;
        plotPoint(picture, x, y);
        angle += angleStep;
    }
}

void drawLine(Picture& picture, uint32_t stroke) {
    const int32_t x0 = strokeByte(stroke, 0);
    const int32_t y0 = strokeByte(stroke, 1);
    const int32_t dx = strokeByte(stroke, 2) - x0;
    const int32_t dy = strokeByte(stroke, 3) - y0;
    int32_t count;
    float stepX;
    float stepY;
    // When |dx| equals |dy|, the second branch is taken and y is the stepped axis.
    if (std::abs(dx) > std::abs(dy)) {
        count = std::abs(dx);
        stepX = 1.0f;
        stepY = static_cast<float>(static_cast<double>(dy) / dx);
    } else {
        count = std::abs(dy);
        // A segment of zero length plots its one point and never steps.
        stepX = dy == 0 ? 0.0f : static_cast<float>(static_cast<double>(dx) / dy);
        stepY = 1.0f;
    }
    double x = x0;
    double y = y0;
    // The loop plots count + 1 points; for example, dx 8 and dy 0 give 9.
    for (int32_t point = 0; point <= count; ++point) {
        plotPoint(picture, x, y);
        x += stepX;
        y += stepY;
    }
}

void plotPoint(Picture& picture, double x, double y) {
    const double windowX = x + picture.penX;
    const double windowY = y + picture.penY;
    const double floorX = std::floor(windowX);
    const double floorY = std::floor(windowY);
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    if (!(std::fabs(floorX) < kCoordinateLimit && std::fabs(floorY) < kCoordinateLimit)) return;
    const int32_t ix = static_cast<int32_t>(floorX);
    const int32_t iy = static_cast<int32_t>(floorY);
    // fx and fy lie in [0, 1), and the four weights sum to 1. For example, fx 0.25 and fy 0.5 give
    // 0.375, 0.375, 0.125 and 0.125.
    const double fx = windowX - ix;
    const double fy = windowY - iy;
    addToCell(picture, ix, iy, (1.0 - fx) * (1.0 - fy));
    addToCell(picture, ix, iy + 1, (1.0 - fx) * fy);
    addToCell(picture, ix + 1, iy + 1, fx * fy);
    addToCell(picture, ix + 1, iy, fx * (1.0 - fy));
}

void addToCell(Picture& picture, int32_t column, int32_t row, double weight) {
    // The weight is rounded before the bounds checks; 0.375 becomes 96.
    const int32_t value = static_cast<int32_t>(std::lrint(weight * 255.0));
    if (column < 0 || static_cast<uint32_t>(column) >= picture.consoleWidth) return;
    if (row < 0 || static_cast<uint32_t>(row) >= picture.consoleRows) return;
    uint8_t& cell = picture.brightnessBuffer[static_cast<uint32_t>(row) * picture.consoleWidth +
                                      static_cast<uint32_t>(column)];
    // Summing in int32_t avoids uint8_t wraparound; for example, 200 + 96 is stored as 255.
    const int32_t sum = cell + value;
    cell = static_cast<uint8_t>(sum > 255 ? 255 : sum);
}
