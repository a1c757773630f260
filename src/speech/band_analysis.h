#pragma once
// Measures speech the way a vocoder bus hears it: the level of each of its
// 16 bands once per automation tick, and whether the sound is voiced.
#include <array>
#include <cstdint>
#include <vector>

#include "song/format.h"

constexpr int kBands = static_cast<int>(kVocoderBands);
constexpr int kTickSamples = static_cast<int>(kAutomationTick);

using BandLevels = std::array<double, kBands>;

// A bus's band layout as the song stores it: 22 mantissa bytes over the
// 22 exponent bytes (base angle, ratio, dampings, power coefficient, weights).
struct BandLayout {
    int8_t exponents[22];
    int8_t mantissas[22];
    double angle(int band) const;      // centre, radians per sample
    double frequency(int band) const;  // centre in Hz
    double noiseDamping() const;
};

// Band levels (RMS through a resonator pair at each centre, as wide as the
// bus's noise resonators) for `rows` windows of one tick; window r is centred
// on sample (r + 1) x 1,102, where a row applied at tick r has its full effect.
std::vector<BandLevels> analyseBands(const std::vector<float>& signal, const BandLayout& layout, int rows);

struct PitchFrame {
    bool voiced = false;
    double hertz = 0.0;  // 0 when unvoiced
};

// Voicing and pitch in the same windows, from the normalised autocorrelation.
std::vector<PitchFrame> analysePitch(const std::vector<float>& signal, int rows);

// Correlation of two sets of band levels in decibels, each floored 50 dB
// below its own loudest cell: the measure of envelope fidelity.
double logCorrelation(const std::vector<BandLevels>& a, const std::vector<BandLevels>& b);
