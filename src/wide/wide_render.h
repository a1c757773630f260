#pragma once
// The kernels of the four-wide path written for any vector width: the same
// operations in the same order on every lane, only more lanes per
// instruction. Included by one file per instruction set, which first defines
// vmin, vmax and vsqrt for its vector types (with the SSE semantics: min(a,
// b) = a < b ? a : b). Everything here is local to that file, so that no code
// compiled for a wider set is shared with the baseline.
#include <cstddef>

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
    V v;
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i) v[i] = x;
    return v;
}

// Lanes below `split` take `low`, the others `high`.
template <class V>
[[gnu::always_inline]] inline V splitBroadcast(float low, float high, uint32_t split) {
    // A run that lies within one bus: one broadcast.
    if (split >= sizeof(V) / sizeof(float)) return broadcast<V>(low);
    if (split == 0) return broadcast<V>(high);
    V v;
    for (uint32_t i = 0; i < sizeof(V) / sizeof(float); ++i) v[i] = i < split ? low : high;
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

template <class V>
[[gnu::always_inline]] inline void renderFilter(const LaneRun& r, size_t f, V cutoffRatio, V mix) {
    const size_t res = f + offsetof(FilterSlot, resonator);
    const V angle = cutoffRatio * kBaseAngle;
    const V radius = binomialPower(r.at<V>(f + offsetof(FilterSlot, resonance)), angle);
    const Pair<V> sc = sinCos(angle);
    r.at<V>(res + offsetof(ResonatorState, sinCoef)) = sc.first * radius;
    r.at<V>(res + offsetof(ResonatorState, cosCoef)) = sc.second * radius;
    const Pair<V> lowBand = stepResonator(r, res, mix);
    const V high = r.at<V>(res + offsetof(ResonatorState, diff1));
    r.at<V>(f + offsetof(FilterSlot, output)) =
        (lowBand.first * r.at<V>(f + offsetof(FilterSlot, lowPassGain)) +
         lowBand.second * r.at<V>(f + offsetof(FilterSlot, bandPassGain))) +
        high * r.at<V>(f + offsetof(FilterSlot, highPassGain));
}

// The send slots while a stage adds into them: right and left Quad of each.
typedef Quad SendSums[5][2];

// Channels lane / 4 on, as many as V has Quads, added into `sends` in
// channel order.
template <class V>
[[gnu::always_inline]] inline void renderChannelRun(ChannelBank& bank, uint32_t lane, float noise, SendSums& sends) {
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

    const V pitch = ((envelope2 * r.at<V>(CH(envPitchDepth)) + lfo * r.at<V>(CH(lfoPitchDepth))) +
                     r.at<V>(CH(pitchOffset))) +
                    glided;
    const V semitones[3] = {
        pitch,
        filterCutoff(r, CH(filters[0]), glided, envelope2, lfo),
        filterCutoff(r, CH(filters[1]), glided, envelope2, lfo),
    };
    V ratios[3];
    semitoneRatios(semitones, ratios);
    const V increment = ratios[0] * kBaseIncrement;

    V mix = broadcast<V>(0.0f);
    for (size_t j = 0; j < 3; ++j) {
        const size_t osc = CH(oscillators) + j * sizeof(OscillatorSlot);
        const size_t state = osc + offsetof(OscillatorSlot, state);
        r.at<V>(state + offsetof(OscillatorState, increment)) = increment * r.at<V>(osc + offsetof(OscillatorSlot, ratio));
        mix = stepOscillator<V>(r, state) * r.at<V>(osc + offsetof(OscillatorSlot, gain)) + mix;
    }
    mix = noise * r.at<V>(CH(noiseLevel)) + mix;

    renderFilter(r, CH(filters[0]), ratios[1], mix);
    renderFilter(r, CH(filters[1]), ratios[2], mix);

    const V voice = (r.at<V>(CH(filters[0].output)) * r.at<V>(CH(envelopes[0].level)) +
                     r.at<V>(CH(filters[1].output)) * r.at<V>(CH(envelopes[1].level))) *
                    r.at<V>(CH(velocityGain));
    const V pan = r.at<V>(CH(pan));
    const V right = (1.0f - pan) * voice;
    const V left = (1.0f + pan) * voice;
    for (size_t s = 0; s < 5; ++s) {
        const V level = r.at<V>(CH(sendLevels) + s * sizeof(Quad));
        const V rightSend = right * level;
        const V leftSend = left * level;
        for (uint32_t k = 0; k < sizeof(V) / sizeof(Quad); ++k) {
            sends[s][0] = quadAt(rightSend, k) + sends[s][0];
            sends[s][1] = quadAt(leftSend, k) + sends[s][1];
        }
    }
}

#undef CH

// ---- Vocoder bands ----

#define BAND(field) offsetof(BandGroup, field)

// Band lanes `lane` on (bus A's below lane 16, bus B's from there), added
// into `sends` in group order.
template <class V>
[[gnu::always_inline]] inline void renderBandRun(BandBank& bank, uint32_t lane, const VocoderShared& shared, float noiseSample, SendSums& sends) {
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
    for (size_t i = 0; i < 5; ++i) {
        const V level = perBus(shared.sendLevels[i]);
        const V rightSend = right * level;
        const V leftSend = left * level;
        for (uint32_t k = 0; k < sizeof(V) / sizeof(Quad); ++k) {
            sends[i][0] += quadAt(rightSend, k);
            sends[i][1] += quadAt(leftSend, k);
        }
    }
}

#undef BAND

// The stages' entry points: the sums start from the slots and end in them.
[[gnu::always_inline]] inline void loadSends(const SendSlot* slots, SendSums& sums) {
    for (int i = 0; i < 5; ++i) {
        sums[i][0] = slots[i].right;
        sums[i][1] = slots[i].left;
    }
}
[[gnu::always_inline]] inline void storeSends(const SendSums& sums, SendSlot* slots) {
    for (int i = 0; i < 5; ++i) {
        slots[i].right = sums[i][0];
        slots[i].left = sums[i][1];
    }
}

}  // namespace
