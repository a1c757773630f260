/*
 * Fills the character buffer with a frame's background, one value drawn from the caller's noise
 * state per cell, in cell order. drawMarkField covers the cells above middleRow with sparse marks.
 * drawBandField covers the rows from middleRow down: each draw, shifted by a drift that grows with
 * the frame, is compared against a threshold per row and a wider one per cell. Both functions
 * advance the same noise state, so the order they are called in changes what is drawn.
 */
#include "visual/noise_field.h"

#include <cmath>

#include "synth/kernels.h"

namespace {

const char kMarkChars[9] = "++++++--";
constexpr uint32_t kMarkThreshold = 1u << 26;  // one cell in 32 shows a mark

constexpr double kLog10Of2 = 0.30102999566398119521;
constexpr double kBandOffset = 7.0;
constexpr double kDepthScale = 19.0;
constexpr float kOneNineteenth = 1.0f / 19.0f;
constexpr double kThresholdScale = 1342177280.0;  // 1.25 x 2^30
constexpr int64_t kThresholdBase = 671088640;     // 0.625 x 2^30
constexpr double kWidthDivisor = 20.0;
constexpr int64_t kThresholdGap = 536870912;      // 2^29
constexpr uint32_t kFrameDrift = 1u << 26;        // added per frame, modulo 2^30
constexpr uint32_t kDrawModulusMask = (1u << 30) - 1;

}  // namespace

void drawMarkField(Picture& picture, uint32_t& noise, uint32_t width, uint32_t middleRow, uint32_t frame) {
    const uint32_t cells = width * middleRow;
    for (uint32_t i = 0; i < cells; ++i) {
        const uint32_t v = nextRandom(noise);
        // Adding the frame steps each mark one character per frame from a phase set by its own
        // draw; modulo 8 wraps over the eight entries.
        picture.charBuffer[i] = v < kMarkThreshold ? kMarkChars[(v + frame) % 8] : ' ';
    }
}

void drawBandField(Picture& picture, uint32_t& noise, uint32_t width, uint32_t rows, uint32_t middleRow, uint32_t frame) {
    // Thresholds are 64-bit: in the last row of an odd window g exceeds 1
    // and R can pass 2^31; once T - 2^29 exceeds every draw, no 'x' shows.
    const uint32_t drift = frame * kFrameDrift;
    for (uint32_t r = middleRow; r < rows; ++r) {
        // k counts rows from 1 at middleRow. For example, with middleRow 10 and rows 21, the last
        // row has k 11 and g 1.1.
        const uint32_t k = r - middleRow + 1;
        const double g = static_cast<double>(k) / middleRow;
        const float bandCentre = static_cast<float>(kLog10Of2 * width * g + kBandOffset);
        // p is 1/g plus the frame times about 1/19, so the triangle wave t repeats every 19 frames
        // and 1/g sets each row's phase.
        const double p = (kDepthScale * (1.0 / g) + frame) * static_cast<double>(kOneNineteenth);
        const double q = p - std::floor(p);
        const double t = std::fabs(2.0 * (q - 0.5));
        const int64_t rThreshold = std::llrint(t * g * kThresholdScale) + kThresholdBase;
        const float widthScale = static_cast<float>(rows / (kWidthDivisor * r));
        uint8_t* row = picture.charBuffer + r * width;
        for (uint32_t j = 0; j < width; ++j) {
            const int64_t tThreshold = std::llrint(
                std::fabs(j - static_cast<double>(bandCentre)) * widthScale * kThresholdScale +
                static_cast<double>(rThreshold));
            // The drift is added before the 30-bit mask, so the shifted draw wraps modulo 2^30.
            const int64_t w = (nextRandom(noise) + drift) & kDrawModulusMask;
            // tThreshold is at least rThreshold and grows with the distance from bandCentre, so
            // 'x' gathers near the band centre and '-' lies between the two thresholds.
            row[j] = w > tThreshold - kThresholdGap ? 'x' : w > rThreshold ? '-' : ' ';
        }
    }
}
