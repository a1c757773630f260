#pragma once
// The kernels of the four-wide path written for any vector width: the same
// operations in the same order on every lane, only more lanes per
// instruction. One file per instruction set compiles them with its flags;
// everything here is local to that file, so that no code compiled for a
// wider set is shared with the baseline.
//
// What the kernels need from an instruction set comes in as the template
// parameter `Isa`, a struct of the set's file:
//   Isa::vmin(a, b), Isa::vmax(a, b), Isa::vsqrt(a) for every vector type the
//     set runs (with the SSE semantics: vmin(a, b) = a < b ? a : b);
//   the send sums (send_sums.h): Isa::Sums, a struct whose array `g` holds
//     them; Isa::kSumQuads, Isa::kSumSend[j] and Isa::kSumLeft[j], the send
//     and the side of their Quad j; Isa::spread<k>(right, left), Quad k of a
//     source's right and left lanes spread over one group of the sums.
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "synth/channel_record.h"
#include "synth/kernels.h"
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

template <class Isa, class V>
[[gnu::always_inline]] inline V stepOscillator(const LaneRun& r, size_t base) {
    V& phaseRef = r.at<V>(base + offsetof(OscillatorState, phase));
    const V zero = broadcast<V>(0.0f);
    const V phase = phaseRef;
    const V y = (Isa::vmax(phase, zero) * r.at<V>(base + offsetof(OscillatorState, riseSlope)) +
                 Isa::vmin(phase, zero) * r.at<V>(base + offsetof(OscillatorState, fallSlope))) -
                0.5f;
    V next = phase + r.at<V>(base + offsetof(OscillatorState, increment));
    next = next - maskAnd(broadcast<V>(1.0f), r.at<V>(base + offsetof(OscillatorState, limit)) < next);
    phaseRef = next;
    r.at<V>(base + offsetof(OscillatorState, output)) = y;
    return y;
}

template <class Isa, class V>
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
    levelRef = Isa::vmin(Isa::vmax(next, broadcast<V>(0.0f)), broadcast<V>(1.0f));
    return levelRef;
}

template <class V>
[[gnu::always_inline]] inline Pair<V> smooth(const LaneRun& r, size_t base, V x) {
    V& valueRef = r.at<V>(base + offsetof(SmootherState, value));
    const V v = (x - valueRef) * r.at<V>(base + offsetof(SmootherState, coefficient)) + valueRef;
    valueRef = v;
    return Pair<V>{v, x - v};
}

template <class Isa, class V>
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
    const V real1 = Isa::vmin(x + (d * cs + imag1Ref * sn), limit);
    imag1Ref = Isa::vmin(imag1Ref * cs - d * sn, limit);
    real1Ref = real1;
    const V e = real2Ref - real1;
    const V real2 = Isa::vmin(real1 + (e * cs + imag2Ref * sn), limit);
    imag2Ref = Isa::vmin(imag2Ref * cs - e * sn, limit);
    real2Ref = real2;
    return Pair<V>{real2, imag2Ref};
}

}  // namespace
