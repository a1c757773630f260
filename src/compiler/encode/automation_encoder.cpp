#include "compiler/encode/automation_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "compiler/encode/song_compiler.h"
#include "song/bit_writer.h"
#include "song/format.h"

namespace {

void putFloat(std::vector<uint8_t>& bytes, int column, float value) {
    std::memcpy(bytes.data() + 4 * column, &value, 4);
}

// Picks the curve that puts the smallest gain on level 1 and the largest on level 15.
void fitCurve(const std::vector<double>& gains, float& base, float& step) {
    double low = 0, high = 0;
    for (double g : gains) {
        if (g <= 0) continue;
        low = low == 0 ? g : std::min(low, g);
        high = std::max(high, g);
    }
    if (high == 0) {
        base = kDefaultCurveBase;
        step = kDefaultCurveStep;
        return;
    }
    // gain(k) = A (r^k - 1): solve (r^15 - 1) / (r - 1) = high / low for r by bisection.
    double ratio = high / low;
    double r = std::exp2(kDefaultCurveStep / 12.0);
    if (low < high) {
        double lo = 1.0 + 1e-6, hi = 64.0;
        for (int i = 0; i < 200; ++i) {
            double mid = 0.5 * (lo + hi);
            double q = (std::pow(mid, 15) - 1) / (mid - 1);
            (q < ratio ? lo : hi) = mid;
        }
        r = 0.5 * (lo + hi);
    }
    double a = high / (std::pow(r, 15) - 1);
    step = static_cast<float>(12.0 * std::log2(r));
    base = static_cast<float>(12.0 * std::log2(2000.0 * a));
}

int nearestLevel(double gain, double base, double step) {
    if (gain <= 0 || gain < 0.5 * curveGain(base, step, 1)) return 0;
    int best = 1;
    double bestDistance = INFINITY;
    for (int k = 1; k < 16; ++k) {
        double distance = std::fabs(std::log(gain / curveGain(base, step, k)));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

}  // namespace

double curveGain(double base, double step, int level) {
    return (std::exp2((level * step + base) / 12.0) - std::exp2(base / 12.0)) / 2000.0;
}

void encodeKeyframes(const BandDef (&bands)[kBandCount], SongTables& out, Diagnostics& diags) {
    out.bytes[kABAS].assign(64, 0);
    out.bytes[kASTP].assign(64, 0);
    BitWriter stream;
    for (int band = 0; band < kBandCount; ++band) {
        const BandDef& def = bands[band];
        std::vector<KeyframeDef> keys = def.keyframes;
        std::stable_sort(keys.begin(), keys.end(),
                         [](const KeyframeDef& a, const KeyframeDef& b) { return a.position < b.position; });
        float base = 0, step = 0;
        if (def.hasCurve) {
            std::memcpy(&base, &def.baseBits, 4);
            std::memcpy(&step, &def.stepBits, 4);
        } else if (!keys.empty()) {
            std::vector<double> gains;
            for (const KeyframeDef& k : keys)
                if (!k.isLevel) gains.push_back(k.gain);
            fitCurve(gains, base, step);
        }
        putFloat(out.bytes[kABAS], band, base);
        putFloat(out.bytes[kASTP], band, step);
        size_t next = 0;
        for (int row = 0; row < kRowCount; ++row) {
            if (next < keys.size() && keys[next].position == row) {
                const KeyframeDef& k = keys[next];
                int level = k.isLevel ? static_cast<int>(k.level) : nearestLevel(k.gain, base, step);
                stream.write(1, 1);
                stream.write(static_cast<uint32_t>(level), 4);
                ++next;
                while (next < keys.size() && keys[next].position == row) {
                    reportError(diags, keys[next].pos, "band " + std::to_string(band) + " has two keyframes on row " +
                                                           std::to_string(row));
                    ++next;
                }
            } else {
                stream.write(0, 1);
            }
        }
    }
    out.bytes[kAKEY] = stream.bytes();
}

void encodeSegments(const std::vector<SegmentDef>& segments, int bus, const MusicalTime& time, SongTables& out,
                    Diagnostics& diags) {
    // An automation tick as the bar and beat it falls in.
    auto bar = [&](int64_t ticks) { return "bar " + time.barBeat(ticks * kAutomationTick / kNoteTick); };
    std::vector<uint16_t> words;
    int64_t now = 0;
    auto hold = [&](int64_t ticks) {
        while (ticks > 0) {
            int64_t part = std::min<int64_t>(ticks, kSegmentTicksMask);
            words.push_back(static_cast<uint16_t>(kHoldSegment | part));
            ticks -= part;
        }
    };
    for (const SegmentDef& s : segments) {
        switch (s.kind) {
            case SegmentKind::At:
                if (s.first < now) {
                    reportError(diags, s.pos, "at " + std::to_string(s.first) + " (" + bar(s.first) +
                                                  ") lies before the end of the segment before it (tick " +
                                                  std::to_string(now) + ", " + bar(now) + ")");
                    break;
                }
                hold(s.first - now);
                now = s.first;
                break;
            case SegmentKind::Hold:
                hold(s.first);
                now += s.first;
                break;
            case SegmentKind::Rows:
                words.push_back(static_cast<uint16_t>(s.last - s.first + 1));
                words.push_back(static_cast<uint16_t>(s.first));
                now += s.last - s.first + 1;
                break;
        }
    }
    words.push_back(0);
    std::vector<uint8_t>& bytes = out.bytes[bus == 0 ? kSEGA : kSEGB];
    bytes.clear();
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
}
