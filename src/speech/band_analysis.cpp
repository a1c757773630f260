/*
 * Measures a signal once per automation tick. analyseBands runs each band through a two-stage
 * complex resonator and takes RMS levels per window. analysePitch finds voicing and pitch from the
 * normalised autocorrelation around each window's centre. logCorrelation compares two level sets
 * in decibels.
 */
#include "speech/band_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

// The stored value is mantissa × 2^exponent; for example, 3 and -2 give 0.75.
double expand(int8_t mantissa, int8_t exponent) { return std::ldexp(static_cast<double>(mantissa), exponent); }

// Window r covers samples [r x 1,102 + 551, (r + 2) x 1,102 - 551).
long windowStart(int r) { return static_cast<long>(r) * kTickSamples + kTickSamples / 2; }

}  // namespace

double BandLayout::angle(int band) const {
    // Band b's centre is the base angle times the ratio b times, multiplied step by step in float.
    float a = static_cast<float>(expand(mantissas[0], exponents[0]));
    const float ratio = static_cast<float>(expand(mantissas[1], exponents[1]));
    for (int b = 0; b < band; ++b) a = a * ratio;
    return a;
}

// Radians per sample to Hz at 44,100 samples a second: an angle of 0.1 is about 702 Hz.
double BandLayout::frequency(int band) const { return angle(band) * 44100.0 / (2.0 * M_PI); }

double BandLayout::noiseDamping() const { return expand(mantissas[4], exponents[4]); }

std::vector<BandLevels> analyseBands(const std::vector<float>& signal, const BandLayout& layout, int rows) {
    std::vector<BandLevels> levels(rows);
    const long n = static_cast<long>(signal.size());
    for (int b = 0; b < kBands; ++b) {
        const double theta = layout.angle(b);
        const double radius = std::pow(1.0 + layout.noiseDamping(), theta);
        const std::complex<double> pole = std::polar(radius, theta);
        // Two one-pole stages; the gain at the centre is 1 / (1 - radius)^2.
        const double norm = (1.0 - radius) * (1.0 - radius);
        std::complex<double> s1 = 0.0, s2 = 0.0;
        long pos = 0;
        for (int r = 0; r < rows; ++r) {
            const long from = windowStart(r), to = from + kTickSamples;
            double sum = 0.0;
            // pos carries on from the previous window, so the filters pass over the signal once.
            // Samples before `from`, including the first half tick, only advance the state, and
            // samples past the end are fed as zero.
            for (; pos < to; ++pos) {
                const double x = pos < n ? signal[pos] : 0.0;
                s1 = pole * s1 + x;
                s2 = pole * s2 + s1;
                if (pos >= from) sum += std::norm(s2);
            }
            levels[r][b] = std::sqrt(sum / kTickSamples) * norm;
        }
    }
    return levels;
}

std::vector<PitchFrame> analysePitch(const std::vector<float>& signal, int rows) {
    // 2,048 samples around each window's centre; lags for 70 to 400 Hz.
    constexpr long kHalf = 1024;
    constexpr long kMinLag = 110, kMaxLag = 630;
    const long n = static_cast<long>(signal.size());
    auto at = [&](long i) { return i >= 0 && i < n ? static_cast<double>(signal[i]) : 0.0; };
    double loudest = 0.0;
    std::vector<double> energy(rows);
    for (int r = 0; r < rows; ++r) {
        const long centre = static_cast<long>(r + 1) * kTickSamples;
        double e = 0.0;
        for (long i = centre - kHalf; i < centre + kHalf; ++i) e += at(i) * at(i);
        energy[r] = e;
        loudest = std::max(loudest, e);
    }
    std::vector<PitchFrame> frames(rows);
    for (int r = 0; r < rows; ++r) {
        // Quieter than 40 dB below the loudest window: unvoiced.
        if (energy[r] < loudest * 1e-4) continue;
        const long centre = static_cast<long>(r + 1) * kTickSamples;
        // Ending the sum kMaxLag early keeps every lagged sample i + lag inside the 2,048-sample
        // window.
        const long from = centre - kHalf, to = centre + kHalf - kMaxLag;
        double e0 = 0.0;
        for (long i = from; i < to; ++i) e0 += at(i) * at(i);
        auto score = [&](long lag) {
            double c = 0.0, e1 = 0.0;
            for (long i = from; i < to; ++i) {
                c += at(i) * at(i + lag);
                e1 += at(i + lag) * at(i + lag);
            }
            return e0 > 0.0 && e1 > 0.0 ? c / std::sqrt(e0 * e1) : 0.0;
        };
        double best = 0.0;
        long bestLag = 0;
        for (long lag = kMinLag; lag <= kMaxLag; ++lag) {
            const double v = score(lag);
            if (v > best) best = v, bestLag = lag;
        }
        if (best < 0.5) continue;
        // The period's multiples score nearly as well: take the shortest lag
        // that comes close to the best.
        for (long lag = kMinLag; lag < bestLag; ++lag) {
            // For example, a 200-sample period may peak at lag 400; if lag 200 scores at least 0.9
            // of that, 220.5 Hz is reported, not 110.25 Hz.
            if (score(lag) >= 0.9 * best) {
                bestLag = lag;
                break;
            }
        }
        frames[r] = PitchFrame{true, 44100.0 / static_cast<double>(bestLag)};
    }
    return frames;
}

namespace {

std::vector<double> flooredDecibels(const std::vector<BandLevels>& levels) {
    double loudest = 0.0;
    for (const BandLevels& row : levels)
        for (double v : row) loudest = std::max(loudest, v);
    // The floor is 10^(-2.5), about 0.0032, of the loudest cell. The 1e-30 keeps log10 finite when
    // every level is 0.
    const double floor = loudest * std::pow(10.0, -50.0 / 20.0);
    std::vector<double> out;
    for (const BandLevels& row : levels)
        for (double v : row) out.push_back(20.0 * std::log10(std::max(v, floor) + 1e-30));
    return out;
}

}  // namespace

double logCorrelation(const std::vector<BandLevels>& a, const std::vector<BandLevels>& b) {
    const std::vector<double> x = flooredDecibels(a), y = flooredDecibels(b);
    // Cells are compared by flattened index, so when row counts differ only the first n cells
    // count.
    const size_t n = std::min(x.size(), y.size());
    if (n == 0) return 0.0;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
    mx /= n, my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // A constant set, such as one wholly at its floor, gives 0 instead of a division by zero.
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}
