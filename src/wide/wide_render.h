#pragma once
// The kernels of the four-wide path written for any vector width: the same
// operations in the same order on every lane, only more lanes per
// instruction. Included by one file per instruction set, which first defines
// vmin, vmax and vsqrt for its vector types (with the SSE semantics: min(a,
// b) = a < b ? a : b). Everything here is local to that file, so that no code
// compiled for a wider set is shared with the baseline.
#include <cstddef>

#include <immintrin.h>

#include "wide/lane_banks.h"

namespace {

// Fields addressed by their byte offset in the record: row (offset - origin)
// / 16 of the bank, at lane `lane`.
struct LaneRun {
    float (*rows)[kRowFloats];
    uint32_t origin;
    uint32_t lane;

    template <class V>
    [[gnu::always_inline]] V& at(size_t byteOffset) const {
        return *reinterpret_cast<V*>(&rows[(byteOffset - origin) / sizeof(Quad)][lane]);
    }
};

template <class V>
using MaskOf = decltype(V{} < V{});

// Lane masks are float vectors whose lanes are all bits set or clear, as a
// comparison gives them: value & mask, value & ~mask, value | mask.
template <class V>
[[gnu::always_inline]] inline V maskAnd(V value, MaskOf<V> mask) {
    return (V)((MaskOf<V>)value & mask);
}
template <class V>
[[gnu::always_inline]] inline V maskAndNot(V value, V mask) {
    return (V)((MaskOf<V>)value & ~(MaskOf<V>)mask);
}
template <class V>
[[gnu::always_inline]] inline V maskOr(V value, MaskOf<V> mask) {
    return (V)((MaskOf<V>)value | mask);
}

template <class V>
[[gnu::always_inline]] inline V broadcast(float x) {
    if constexpr (sizeof(V) == 64) {
        return (V)_mm512_set1_ps(x);
    } else if constexpr (sizeof(V) == 32) {
        return (V)_mm256_set1_ps(x);
    } else {
        return (V)_mm_set1_ps(x);
    }
}

// Lanes below `split` take `low`, the others `high`.
template <class V>
[[gnu::always_inline]] inline V splitBroadcast(float low, float high, uint32_t split) {
    // A run that lies within one bus: one broadcast.
    if (split >= sizeof(V) / sizeof(float)) return broadcast<V>(low);
    if (split == 0) return broadcast<V>(high);
    V v = broadcast<V>(high);
    for (uint32_t i = 0; i < split; ++i) v[i] = low;
    return v;
}

template <class V>
using Pair = LanePair<V>;

// Quad k of a run of lanes.
template <class V>
[[gnu::always_inline]] inline Quad quadAt(const V& v, uint32_t k) {
    Quad q;
    __builtin_memcpy(&q, reinterpret_cast<const float*>(&v) + 4 * k, sizeof q);
    return q;
}

// The kernel records, at `base`, the byte offset of the record in its owner.

template <class V>
[[gnu::always_inline]] inline V stepOscillator(const LaneRun& r, size_t base) {
    V& phaseRef = r.at<V>(base + offsetof(OscillatorState, phase));
    const V zero = broadcast<V>(0.0f);
    const V phase = phaseRef;
    const V y = (vmax(phase, zero) * r.at<V>(base + offsetof(OscillatorState, riseSlope)) +
                 vmin(phase, zero) * r.at<V>(base + offsetof(OscillatorState, fallSlope))) -
                0.5f;
    V next = phase + r.at<V>(base + offsetof(OscillatorState, increment));
    next = next - maskAnd(broadcast<V>(1.0f), r.at<V>(base + offsetof(OscillatorState, limit)) < next);
    phaseRef = next;
    r.at<V>(base + offsetof(OscillatorState, output)) = y;
    return y;
}

template <class V>
[[gnu::always_inline]] inline V stepEnvelope(const LaneRun& r, size_t base) {
    V& levelRef = r.at<V>(base + offsetof(EnvelopeState, level));
    V& decayingRef = r.at<V>(base + offsetof(EnvelopeState, decaying));
    const V v = levelRef;
    const V decaying = decayingRef;
    const V a = maskAndNot(r.at<V>(base + offsetof(EnvelopeState, attackRate)), decaying);
    const V d = maskAnd(maskAnd(r.at<V>(base + offsetof(EnvelopeState, decayRate)), (MaskOf<V>)decaying),
                        r.at<V>(base + offsetof(EnvelopeState, sustainLevel)) < v);
    const V next = (v + a) + d;
    decayingRef = maskOr(decaying, broadcast<V>(1.0f) < next);
    levelRef = vmin(vmax(next, broadcast<V>(0.0f)), broadcast<V>(1.0f));
    return levelRef;
}

template <class V>
[[gnu::always_inline]] inline Pair<V> smooth(const LaneRun& r, size_t base, V x) {
    V& valueRef = r.at<V>(base + offsetof(SmootherState, value));
    const V v = (x - valueRef) * r.at<V>(base + offsetof(SmootherState, coefficient)) + valueRef;
    valueRef = v;
    return Pair<V>{v, x - v};
}

template <class V>
[[gnu::always_inline]] inline Pair<V> stepResonator(const LaneRun& r, size_t base, V x) {
    const V limit = broadcast<V>(1024.0f);
    const V sn = r.at<V>(base + offsetof(ResonatorState, sinCoef));
    const V cs = r.at<V>(base + offsetof(ResonatorState, cosCoef));
    V& real1Ref = r.at<V>(base + offsetof(ResonatorState, real1));
    V& imag1Ref = r.at<V>(base + offsetof(ResonatorState, imag1));
    V& real2Ref = r.at<V>(base + offsetof(ResonatorState, real2));
    V& imag2Ref = r.at<V>(base + offsetof(ResonatorState, imag2));
    const V d = real1Ref - x;
    r.at<V>(base + offsetof(ResonatorState, diff1)) = d;
    const V real1 = vmin(x + (d * cs + imag1Ref * sn), limit);
    imag1Ref = vmin(imag1Ref * cs - d * sn, limit);
    real1Ref = real1;
    const V e = real2Ref - real1;
    const V real2 = vmin(real1 + (e * cs + imag2Ref * sn), limit);
    imag2Ref = vmin(imag2Ref * cs - e * sn, limit);
    real2Ref = real2;
    return Pair<V>{real2, imag2Ref};
}

// ---- Send sums ----

// Adds quad k of a source, spread over a group of the sums (see Sums in the
// instruction set's file), times the levels of its sends.
template <bool kSourceFirst, class W, size_t kGroups>
[[gnu::always_inline]] inline void addQuad(W (&groups)[kGroups], W spreadQuad, const Quad* levels) {
    for (size_t g = 0; g < kGroups; ++g) {
        W level;
        __builtin_memcpy(&level, levels + g * (sizeof(W) / sizeof(Quad)), sizeof level);
        const W product = spreadQuad * level;
        groups[g] = kSourceFirst ? product + groups[g] : groups[g] + product;
    }
}

// Adds a run of sources, quad k with the levels at levels + k * stride; a
// channel adds its product first, a band group after the sum, as the
// four-wide path does.
template <bool kSourceFirst, class V>
[[gnu::always_inline]] inline void addSends(Sums& sums, V right, V left, const Quad* levels, size_t stride) {
    constexpr size_t kQuads = sizeof(V) / sizeof(Quad);
    addQuad<kSourceFirst>(sums.g, spread<0>(right, left), levels);
    if constexpr (kQuads > 1) addQuad<kSourceFirst>(sums.g, spread<1>(right, left), levels + stride);
    if constexpr (kQuads > 2) addQuad<kSourceFirst>(sums.g, spread<2>(right, left), levels + 2 * stride);
    if constexpr (kQuads > 3) addQuad<kSourceFirst>(sums.g, spread<3>(right, left), levels + 3 * stride);
}

// ---- Channels ----

constexpr float kBaseIncrement = 440.0f / 44100.0f;
constexpr float kBaseAngle = 0x1.00c694p-4f;

#define CH(field) offsetof(ChannelRecord, field)

template <class V>
[[gnu::always_inline]] inline V filterCutoff(const LaneRun& r, size_t f, V glided, V envelope2, V lfo) {
    return ((glided * r.at<V>(f + offsetof(FilterSlot, keyTrack)) + envelope2 * r.at<V>(f + offsetof(FilterSlot, envDepth))) +
            lfo * r.at<V>(f + offsetof(FilterSlot, lfoDepth))) +
           r.at<V>(f + offsetof(FilterSlot, cutoff));
}

// One filter path: the resonator runs on the oscillator mix with the
// coefficients the series stage left in its rows, and its three responses
// are weighted into the path's output. Returns the resonator's output.
template <class V>
[[gnu::always_inline]] inline V renderFilter(const LaneRun& r, size_t f, V mix) {
    const size_t res = f + offsetof(FilterSlot, resonator);
    const Pair<V> lowBand = stepResonator(r, res, mix);
    const V high = r.at<V>(res + offsetof(ResonatorState, diff1));
    r.at<V>(f + offsetof(FilterSlot, output)) =
        (lowBand.first * r.at<V>(f + offsetof(FilterSlot, lowPassGain)) +
         lowBand.second * r.at<V>(f + offsetof(FilterSlot, bandPassGain))) +
        high * r.at<V>(f + offsetof(FilterSlot, highPassGain));
    return lowBand.first;
}

// The first part of a sample of channels lane / 4 on, as many as V has
// Quads: LFO, envelopes and glide, up to the three semitone values whose
// ratios the series stage works out.
template <class V>
[[gnu::always_inline]] inline void startChannelRun(ChannelBank& bank, uint32_t lane) {
    const LaneRun r{bank.rows, kChannelRowOrigin, lane};
    stepOscillator<V>(r, CH(lfo));
    V& lfoOutput = r.at<V>(CH(lfo.output));
    lfoOutput = stepEnvelope<V>(r, CH(lfoEnvelope)) * lfoOutput;
    const V lfo = lfoOutput;

    for (size_t i = 0; i < 3; ++i) stepEnvelope<V>(r, CH(envelopes) + i * sizeof(EnvelopeState));
    const V envelope2 = r.at<V>(CH(envelopes[2].level));

    const V glide = r.at<V>(CH(glide));
    r.at<V>(CH(pitchGlide.coefficient)) = glide * glide;
    const V glided = smooth(r, CH(pitchGlide), r.at<V>(CH(pitch))).first;

    V* semitones = reinterpret_cast<V*>(&bank.rows[kSemitoneRow][lane]);
    const size_t step = kRowFloats / (sizeof(V) / sizeof(float));
    semitones[0] = ((envelope2 * r.at<V>(CH(envPitchDepth)) + lfo * r.at<V>(CH(lfoPitchDepth))) +
                    r.at<V>(CH(pitchOffset))) +
                   glided;
    semitones[step] = filterCutoff(r, CH(filters[0]), glided, envelope2, lfo);
    semitones[2 * step] = filterCutoff(r, CH(filters[1]), glided, envelope2, lfo);
}

// The rest of the sample: oscillators, filters, and the sends, added into
// `sums` in channel order. Returns the first filter path's resonator output
// (the vocoder's tone comes from one channel's).
template <class V>
[[gnu::always_inline]] inline V finishChannelRun(ChannelBank& bank, uint32_t lane, float noise, Sums& sums) {
    const LaneRun r{bank.rows, kChannelRowOrigin, lane};
    const V increment = *reinterpret_cast<const V*>(&bank.rows[kPitchRatioRow][lane]) * kBaseIncrement;

    V mix = broadcast<V>(0.0f);
    for (size_t j = 0; j < 3; ++j) {
        const size_t osc = CH(oscillators) + j * sizeof(OscillatorSlot);
        const size_t state = osc + offsetof(OscillatorSlot, state);
        r.at<V>(state + offsetof(OscillatorState, increment)) = increment * r.at<V>(osc + offsetof(OscillatorSlot, ratio));
        mix = stepOscillator<V>(r, state) * r.at<V>(osc + offsetof(OscillatorSlot, gain)) + mix;
    }
    mix = noise * r.at<V>(CH(noiseLevel)) + mix;

    const V resonated = renderFilter(r, CH(filters[0]), mix);
    renderFilter(r, CH(filters[1]), mix);

    const V voice = (r.at<V>(CH(filters[0].output)) * r.at<V>(CH(envelopes[0].level)) +
                     r.at<V>(CH(filters[1].output)) * r.at<V>(CH(envelopes[1].level))) *
                    r.at<V>(CH(velocityGain));
    const V pan = r.at<V>(CH(pan));
    const V right = (1.0f - pan) * voice;
    const V left = (1.0f + pan) * voice;
    addSends<true>(sums, right, left, bank.sendLevels[lane / 4], kMaxSumQuads);
    return resonated;
}

// The series stage between the two parts. Each channel's pitch and its two
// filters' cutoffs are items of four lanes; an item whose inputs have the
// bits of the stored ones keeps its results. The others are packed side by
// side and run through the series (and, for a filter, the coefficients of
// its resonator) together, V holding `kQuads` items. `sameLanes(a, b)` gives
// the bit mask of the 24 lanes of two rows whose floats have equal bits.
struct SeriesItems {
    alignas(64) Quad input[20];
    alignas(64) Quad resonance[20];
    alignas(64) Quad ratio[20];
    alignas(64) Quad sinCoef[20];
    alignas(64) Quad cosCoef[20];
    uint8_t row[20];      // 0: pitch, 1 and 2: filter 0 and 1
    uint8_t channel[20];
};

constexpr size_t kResonanceRow[2] = {(CH(filters[0].resonance) - kChannelRowOrigin) / sizeof(Quad),
                                     (CH(filters[1].resonance) - kChannelRowOrigin) / sizeof(Quad)};
constexpr size_t kSinCoefRow[2] = {(CH(filters[0].resonator.sinCoef) - kChannelRowOrigin) / sizeof(Quad),
                                   (CH(filters[1].resonator.sinCoef) - kChannelRowOrigin) / sizeof(Quad)};
constexpr size_t kCosCoefRow[2] = {(CH(filters[0].resonator.cosCoef) - kChannelRowOrigin) / sizeof(Quad),
                                   (CH(filters[1].resonator.cosCoef) - kChannelRowOrigin) / sizeof(Quad)};

// What the series stage gives for N vectors of items: the ratio of each
// semitone input and, from it and the resonance, a resonator's coefficients
// (used by the filter items only).
template <class V, size_t N>
struct SeriesResults {
    V ratio[N];
    V sinCoef[N];
    V cosCoef[N];
};

template <class V, size_t N>
[[gnu::always_inline]] inline SeriesResults<V, N> runSeries(const V (&input)[N], const V (&resonance)[N]) {
    SeriesResults<V, N> out;
    semitoneRatios(input, out.ratio);
    for (size_t n = 0; n < N; ++n) {
        const V angle = out.ratio[n] * kBaseAngle;
        const V radius = binomialPower(resonance[n], angle);
        const Pair<V> sc = sinCos(angle);
        out.sinCoef[n] = sc.first * radius;
        out.cosCoef[n] = sc.second * radius;
    }
    return out;
}

template <class V, size_t N>
[[gnu::always_inline]] inline void runSeriesItems(SeriesItems& items, uint32_t first) {
    constexpr uint32_t kQuads = sizeof(V) / sizeof(Quad);
    V x[N];
    V resonance[N];
    for (uint32_t n = 0; n < N; ++n) {
        __builtin_memcpy(&x[n], &items.input[first + n * kQuads], sizeof(V));
        __builtin_memcpy(&resonance[n], &items.resonance[first + n * kQuads], sizeof(V));
    }
    const SeriesResults<V, N> out = runSeries(x, resonance);
    for (uint32_t n = 0; n < N; ++n) {
        const uint32_t at = first + n * kQuads;
        __builtin_memcpy(&items.ratio[at], &out.ratio[n], sizeof(V));
        __builtin_memcpy(&items.sinCoef[at], &out.sinCoef[n], sizeof(V));
        __builtin_memcpy(&items.cosCoef[at], &out.cosCoef[n], sizeof(V));
    }
}

template <class V, class SameLanes>
[[gnu::always_inline]] inline void refreshSeries(ChannelBank& bank, SameLanes sameLanes) {
    constexpr uint32_t kQuads = sizeof(V) / sizeof(Quad);
    constexpr uint32_t kAllLanes = (1u << kChannelLanes) - 1;
    float (*rows)[kRowFloats] = bank.rows;
    uint32_t changed[3];
    if (bank.seriesValid) {
        changed[0] = ~sameLanes(rows[kSemitoneRow], rows[kSemitoneKeyRow]) & kAllLanes;
        for (uint32_t m = 0; m < 2; ++m) {
            changed[m + 1] = ~(sameLanes(rows[kSemitoneRow + 1 + m], rows[kSemitoneKeyRow + 1 + m]) &
                               sameLanes(rows[kResonanceRow[m]], rows[kResonanceKeyRow + m])) &
                             kAllLanes;
        }
        if ((changed[0] | changed[1] | changed[2]) == 0) return;
    } else {
        changed[0] = changed[1] = changed[2] = kAllLanes;
        bank.seriesValid = true;
    }
    // One bit per item: bit 6 row + c for channel c's item of that row.
    uint32_t pending = 0;
    for (uint32_t row = 0; row < 3; ++row) {
        // A channel's bit is set when any of its four lanes changed.
        uint32_t lanes = changed[row];
        lanes |= lanes >> 1;
        lanes |= lanes >> 2;
        for (uint32_t c = 0; c < kChannelCount; ++c) pending |= ((lanes >> (4 * c)) & 1u) << (6 * row + c);
    }
    SeriesItems items;
    uint32_t count = 0;
    for (; pending != 0; pending &= pending - 1, ++count) {
        const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(pending));
        const uint32_t row = bit / 6;
        const uint32_t c = bit % 6;
        items.row[count] = static_cast<uint8_t>(row);
        items.channel[count] = static_cast<uint8_t>(c);
        items.input[count] = *reinterpret_cast<const Quad*>(&rows[kSemitoneRow + row][4 * c]);
        items.resonance[count] = row == 0 ? Quad{} : *reinterpret_cast<const Quad*>(&rows[kResonanceRow[row - 1]][4 * c]);
    }
    // The lanes past the last item compute on zeros; nothing reads them.
    for (uint32_t i = count; i % kQuads != 0; ++i) items.input[i] = items.resonance[i] = Quad{};
    uint32_t first = 0;
    for (; first + kQuads < count; first += 2 * kQuads) runSeriesItems<V, 2>(items, first);
    if (first < count) runSeriesItems<V, 1>(items, first);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t row = items.row[i];
        const uint32_t at = 4 * items.channel[i];
        *reinterpret_cast<Quad*>(&rows[kSemitoneKeyRow + row][at]) = items.input[i];
        if (row == 0) {
            *reinterpret_cast<Quad*>(&rows[kPitchRatioRow][at]) = items.ratio[i];
        } else {
            *reinterpret_cast<Quad*>(&rows[kResonanceKeyRow + row - 1][at]) = items.resonance[i];
            *reinterpret_cast<Quad*>(&rows[kSinCoefRow[row - 1]][at]) = items.sinCoef[i];
            *reinterpret_cast<Quad*>(&rows[kCosCoefRow[row - 1]][at]) = items.cosCoef[i];
        }
    }
}

#undef CH

// ---- Vocoder bands ----

#define BAND(field) offsetof(BandGroup, field)

// Band lanes `lane` on (bus A's below lane 16, bus B's from there), added
// into `sums` in group order.
template <class V>
[[gnu::always_inline]] inline void renderBandRun(BandBank& bank, uint32_t lane, const VocoderShared& shared, float noiseSample, Sums& sums) {
    const LaneRun r{bank.rows, 0, lane};
    const uint32_t split = lane < 16 ? 16 - lane : 0;
    const auto perBus = [&](const Quad& q) { return splitBroadcast<V>(q[0], q[1], split); };
    const V tone = perBus(shared.toneExcitation);
    const V noise = broadcast<V>(noiseSample);
    const V rightPan = 1.0f - perBus(shared.pan);
    const V leftPan = 1.0f + perBus(shared.pan);
    const Pair<V> toned = stepResonator(r, BAND(toneResonator), tone);
    const V weighted = toned.first * r.at<V>(BAND(toneWeightReal)) + toned.second * r.at<V>(BAND(toneWeightImag));
    const V band = stepResonator(r, BAND(noiseResonator), noise).second + weighted;
    const V power = smooth(r, BAND(powerSmoother), band * band).first;
    V& gain = r.at<V>(BAND(gain));
    gain = gain + r.at<V>(BAND(gainSlope));
    const MaskOf<V> excited = power > 0.0f;
    const V out = maskAnd((gain / vsqrt(power)) * band, excited);
    const V right = rightPan * out;
    const V left = leftPan * out;
    // A run lies within one bus: its groups share the bus's levels.
    addSends<false>(sums, right, left, bank.sendLevels[lane / 16], 0);
}

#undef BAND

// The send slots' sums are kept transposed while the sources add into them:
// quad j of the sums belongs to send kSumSend[j] (none when kSendCount) and
// to its left side when kSumLeft[j]. Each source quad k adds its right or
// left quad times its level for that send: the same products, added in the
// same order, as slot by slot. The level tables hold the levels in that
// layout, per channel and per bus; they change only with the scheduler.
[[gnu::always_inline]] inline void prepareSendLevels(ChannelBank& channels, BandBank& bands, const ChannelRecord& tone) {
    for (uint32_t j = 0; j < kSumQuads; ++j) {
        const uint32_t s = kSumSend[j];
        for (uint32_t c = 0; c < kChannelCount; ++c) {
            const Quad* level = reinterpret_cast<const Quad*>(
                &channels.rows[(offsetof(ChannelRecord, sendLevels) - kChannelRowOrigin) / sizeof(Quad) + s][4 * c]);
            channels.sendLevels[c][j] = s < kSendCount ? *level : Quad{};
        }
        for (uint32_t b = 0; b < 2; ++b) bands.sendLevels[b][j] = splat(s < kSendCount ? tone.sendLevels[s][b] : 0.0f);
    }
}

// The vocoder's tone comes from the first resonator of one channel:
// `resonated` is what finishChannelRun returned for the lanes from 0, which
// hold that channel's. The tone channel's pan and send levels change only
// with the scheduler: they are taken when the banks are gathered
// (takeVocoderRouting).
template <class V>
[[gnu::always_inline]] inline void prepareTone(V resonated, const ChannelRecord& tone, VocoderShared& shared) {
    static_assert(kVocoderToneChannel < sizeof(V) / sizeof(Quad));
    stepVocoderTone(shared, quadAt(resonated, kVocoderToneChannel), tone.velocityGain);
}

[[gnu::always_inline]] inline void storeSums(const Sums& sums, SendSlot* slots) {
    const Quad* quads = reinterpret_cast<const Quad*>(&sums);
    for (uint32_t j = 0; j < kSumQuads; ++j) {
        const uint32_t s = kSumSend[j];
        if (s >= kSendCount) continue;
        (kSumLeft[j] ? slots[s].left : slots[s].right) = quads[j];
    }
}

// ---- Reverberation ----

// The six units as renderReverb runs them, a run of lanes at a time: every
// tap is read before its unit's row is written, each unit reads and writes
// only its own line, and the combs are summed in unit order. The combs do
// not depend on this sample's sends: a path works them out early, and adds
// the reverberation send to them when it is known.
struct ReverbStage {
    ReverbBank& bank;
    Reverb& reverb;
    const uint8_t* base;  // the first unit's storage; the others follow it
    uint32_t writeOffset;
    Quad sum;
    Quad combs[kReverbUnits];  // each unit's comb, taken from the registers
    bool olderIsLastNewer;
};

template <class V, class Gather>
[[gnu::always_inline]] inline void renderReverbRun(ReverbStage& stage, uint32_t lane, Gather gather) {
    using Ints = MaskOf<V>;
    ReverbBank& bank = stage.bank;
    const auto row = [&](float* r) -> V& { return *reinterpret_cast<V*>(r + lane); };
    const auto intRow = [&](int32_t* r) -> Ints& { return *reinterpret_cast<Ints*>(r + lane); };
    const Ints mask = Ints{} + static_cast<int32_t>(stage.reverb.units[0].line.byteMask);
    const Ints rows = intRow(bank.rowBytes) + static_cast<int32_t>(stage.writeOffset);
    const Ints elements = intRow(bank.elementBytes);
    const V newer = gather(stage.base, (rows & mask) + elements);
    V& lastNewer = row(bank.lastNewer);
    const V older = stage.olderIsLastNewer ? lastNewer : gather(stage.base, ((rows + 16) & mask) + elements);
    lastNewer = newer;
    const V taps = row(bank.olderWeight) * older + row(bank.newerWeight) * newer;
    const V input = taps * row(bank.feedbackGains);
    V& highpass = row(bank.highpass);
    highpass = (input - highpass) * row(bank.highpassCoefficient) + highpass;
    const V highPassed = input - highpass;
    V& lowpass = row(bank.lowpass);
    lowpass = (highPassed - lowpass) * row(bank.lowpassCoefficient) + lowpass;
    for (uint32_t k = 0; k < sizeof(V) / sizeof(Quad); ++k) {
        const Quad comb = quadAt(lowpass, k);
        stage.combs[lane / 4 + k] = comb;
        stage.sum = stage.sum + comb;
    }
}

[[gnu::always_inline]] inline ReverbStage startReverb(ReverbBank& bank, Reverb& reverb) {
    const bool olderIsLastNewer = bank.olderIsLastNewer && bank.lastNewerKept;
    bank.lastNewerKept = true;
    return ReverbStage{bank, reverb, reverb.units[0].line.base, reverb.units[0].line.writeOffset, Quad{}, {},
                       olderIsLastNewer};
}

// Each unit's comb and the reverberation send go to its line; elements 0
// and 2 of the sum return to the right, 1 and 3 to the left.
[[gnu::always_inline]] inline void finishReverb(const ReverbStage& stage, SendSlot* slots) {
    const Quad fed = slots[kSendReverb].right;
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        DelayLine& line = stage.reverb.units[u].line;
        *reinterpret_cast<Quad*>(line.base + stage.writeOffset) = stage.combs[u] + fed;
        line.writeOffset = (stage.writeOffset - 16u) & line.byteMask;
    }
    slots[kSendMain].right += stage.sum + pickLanes<2, 3, 0, 1>(stage.sum);
}

// The send slots as the four-wide path leaves them in the synthesizer.
[[gnu::always_inline]] inline void keepSends(const SendSlots& slots, SendSlots& sends) {
    for (uint32_t s = 0; s < kSendCount; ++s) sends[s] = slots[s];
}

// The master section in one piece, the combs of the reverberation worked out
// in `reverb` already and the send slots folded: chorus and echo as the
// four-wide path runs them, the reverberation's end, and the frame. The
// paths pass slots of the frame's own: nothing else reaches them (the delay
// lines' stores among them), so the compiler keeps them in registers, and
// the synthesizer's slots get their values after it (keepSends).
// `afterChorus()`, `afterEcho()` and `afterReverb()` run there: a path puts
// other work of its own between the stages.
template <class AfterChorus, class AfterEcho, class AfterReverb>
[[gnu::always_inline]] inline uint32_t renderMasterRun(const ReverbStage& reverb, Effects& effects, SendSlots& sends,
                                                       float masterLevel, AfterChorus afterChorus, AfterEcho afterEcho,
                                                       AfterReverb afterReverb) {
    chorusSample<InlineDelayLines>(effects.chorus, sends);
    afterChorus();
    echoSample<InlineDelayLines>(effects.echo, sends);
    afterEcho();
    finishReverb(reverb, sends);
    afterReverb();
    return packOutput(sends, masterLevel);
}

}  // namespace
