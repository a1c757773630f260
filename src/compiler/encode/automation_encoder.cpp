/*
 * Encodes automation into song tables. encodeKeyframes gives each band a curve, either its given
 * float bits or one fitted to its gain keyframes, stores base and step as 4 bytes per band in ABAS
 * and ASTP, and writes one bit per row to AKEY, followed by a 4-bit level where a keyframe falls.
 * Keyframes of different blocks on one row are gathered and reported once per pair of blocks after
 * all bands. encodeSegments turns one bus's segment list into zero-terminated 16-bit words.
 */
#include "compiler/encode/automation_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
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
        // Zero and negative gains take no part in the fit; with none left, the default curve is
        // used.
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
    // When all positive gains are equal, the default step is kept and only the scale is fitted, so
    // level 15 lands on that gain.
    double r = std::exp2(kDefaultCurveStep / 12.0);
    if (low < high) {
        // q grows with r and is at least 15 for any r above 1, so a ratio below 15 settles at the
        // lower bound.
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
    // Gains below half of level 1's become level 0; otherwise the level nearest by ratio wins, the
    // first on a tie. Example on the curve with step 12 and a = 1: gain 3 gives level 2, gain 0.4
    // gives 0.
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

// Two keyframes are of one block when their block heads share file and line; the column is
// ignored.
bool sameBlock(const SourcePos& a, const SourcePos& b) { return a.line == b.line && a.file == b.file; }

std::string placeOf(const SourcePos& block) { return block.file + ":" + std::to_string(block.line); }

// Keyframes of two automation blocks on the same band and row: as a rule two
// placed pieces of speech written for the same rows, which clash on hundreds
// of keyframes. Each pair of blocks is told once, with the way out.
struct Clash {
    SourcePos kept, moved;  // the heads of the two blocks, in source order
    SourcePos first;        // the first keyframe of `moved` that clashes
    int band = 0;
    int64_t row = 0;
    int count = 0;
};

// The first clash of a pair records its keyframe position, band and row; later ones only raise the
// count.
void noteClash(std::vector<Clash>& clashes, const KeyframeDef& kept, const KeyframeDef& moved, int band) {
    for (Clash& c : clashes) {
        if (sameBlock(c.kept, kept.block) && sameBlock(c.moved, moved.block)) {
            ++c.count;
            return;
        }
    }
    clashes.push_back({kept.block, moved.block, moved.pos, band, moved.position, 1});
}

void reportClashes(const std::vector<Clash>& clashes, const BandDef (&bands)[kBandCount], Diagnostics& diags) {
    if (clashes.empty()) return;
    std::map<std::string, std::pair<int64_t, int64_t>> spans;  // the rows each block keys, first and last
    // Spans cover every band, keyed by block head, and lastKeyed is the highest row keyed
    // anywhere.
    int64_t lastKeyed = 0;
    for (const BandDef& def : bands) {
        for (const KeyframeDef& k : def.keyframes) {
            auto [span, fresh] = spans.try_emplace(placeOf(k.block), k.position, k.position);
            span->second.first = std::min(span->second.first, k.position);
            span->second.second = std::max(span->second.second, k.position);
            lastKeyed = std::max(lastKeyed, k.position);
        }
    }
    const auto named = [&](const SourcePos& block) {
        const auto& [first, last] = spans[placeOf(block)];
        return "the automation block at " + placeOf(block) + " (rows " + std::to_string(first) + ".." +
               std::to_string(last) + ")";
    };
    const std::string way = lastKeyed + 1 < kRowCount
                                ? "songtool speak --rows " + std::to_string(lastKeyed + 1) +
                                      " writes one again after every keyframe of the song"
                                : "songtool speak --rows FIRST writes one again from row FIRST on";
    for (const Clash& c : clashes) {
        reportError(diags, c.first,
                    std::to_string(c.count) + (c.count == 1 ? " keyframe of " : " keyframes of ") + named(c.moved) +
                        (c.count == 1 ? " falls" : " fall") + " on the band and row of one in " + named(c.kept) +
                        ", the first on band " + std::to_string(c.band) + ", row " + std::to_string(c.row) +
                        ": two pieces of speech on the same rows? Give each rows of its own: " + way);
    }
}

}  // namespace

// Level 0 always gives 0. Example: base 12*log2(2000) and step 12 give level k the gain 2^k - 1,
// so 1, 3, 7.
double curveGain(double base, double step, int level) {
    return (std::exp2((level * step + base) / 12.0) - std::exp2(base / 12.0)) / 2000.0;
}

void encodeKeyframes(const BandDef (&bands)[kBandCount], SongTables& out, Diagnostics& diags) {
    out.bytes[kABAS].assign(64, 0);
    out.bytes[kASTP].assign(64, 0);
    BitWriter stream;
    std::vector<Clash> clashes;
    for (int band = 0; band < kBandCount; ++band) {
        const BandDef& def = bands[band];
        std::vector<KeyframeDef> keys = def.keyframes;
        // The stable sort keeps source order within a row, so the first keyframe written there is
        // the one encoded.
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
                // Further keyframes on an encoded row are not written: from the same block they
                // are an error, from another block a clash.
                while (next < keys.size() && keys[next].position == row) {
                    if (sameBlock(keys[next].block, k.block)) {
                        reportError(diags, keys[next].pos,
                                    "band " + std::to_string(band) + " has two keyframes on row " + std::to_string(row));
                    } else {
                        noteClash(clashes, k, keys[next], band);
                    }
                    ++next;
                }
            } else {
                stream.write(0, 1);
            }
        }
    }
    out.bytes[kAKEY] = stream.bytes();
    reportClashes(clashes, bands, diags);
}

void encodeSegments(const std::vector<SegmentDef>& segments, int bus, const MusicalTime& time, SongTables& out,
                    Diagnostics& diags) {
    // An automation tick as the bar and beat it falls in.
    auto bar = [&](int64_t ticks) { return "bar " + time.barBeat(ticks * kAutomationTick / kNoteTick); };
    std::vector<uint16_t> words;
    int64_t now = 0;
    // With mask M, a hold of 2M+5 ticks becomes the words M, M and 5, each flagged kHoldSegment.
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
                // A tick behind the current one is reported and skipped, leaving now unchanged.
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
                // A run is a row count without kHoldSegment, then its first row; the missing flag
                // tells a reader that a second word follows.
                words.push_back(static_cast<uint16_t>(s.last - s.first + 1));
                words.push_back(static_cast<uint16_t>(s.first));
                now += s.last - s.first + 1;
                break;
        }
    }
    words.push_back(0);
    // Bus 0 writes SEGA, any other bus SEGB; each word goes low byte first.
    std::vector<uint8_t>& bytes = out.bytes[bus == 0 ? kSEGA : kSEGB];
    bytes.clear();
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
}
