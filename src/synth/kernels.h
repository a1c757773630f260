#pragma once
#include <cstddef>
#include <cstdint>

#include "song/format.h"
#include "synth/quad.h"

// The numeric building blocks of the signal chain. Every Quad kernel works on
// four independent lanes in single precision, in exactly the order written:
// the output must be the same to the bit on every build and platform. The
// kernels are inline because the channels call them hundreds of times per
// sample; a call per kernel would cost more than the arithmetic.

struct OscillatorState {
    Quad increment;
    Quad limit;
    Quad riseSlope;
    Quad fallSlope;
    Quad phase;
    Quad output;
};

struct EnvelopeState {
    Quad attackRate;
    Quad decayRate;
    Quad sustainLevel;
    Quad decaying;  // lane mask
    Quad level;
};

struct ResonatorState {
    Quad sinCoef;
    Quad cosCoef;
    Quad real1;
    Quad imag1;
    Quad diff1;
    Quad real2;
    Quad imag2;
};

struct SmootherState {
    Quad coefficient;
    Quad value;
};

// Two results of a kernel. The series kernels below are written for any
// vector of floats (Quad, or the wider vectors of the AVX paths), with the
// same operations in the same order on every lane.
template <class V>
struct LanePair {
    V first;
    V second;
};
using QuadPair = LanePair<Quad>;

// 2^x, exact to float32 precision and the same on every platform; runs in double.
double pow2(double x);

// x rounded to the nearest float, ties to even, the tiny values below 2^-126
// included: start-up and note events store their double results with this,
// since flush-to-zero, which the per-sample arithmetic needs, would otherwise
// turn those values into 0.
float roundToFloat(double x);

// Advances a noise source's shift register by eight steps and returns the
// new state. Inline: the channels draw once per sample and the picture once
// per cell.
inline uint32_t nextRandom(uint32_t& state) {
    uint32_t s = state;
    if (s < 0x80000000u) {
        // Below 2^31 (as every state from the seed is) the eight steps are
        // one: step n brings in bit n ^ bit n + 3, which lands at bit 23 + n.
        s = (s >> 8) | (((s ^ (s >> 3)) & 0xFFu) << 23);
    } else {
        for (int i = 0; i < 8; ++i) {
            const uint32_t b = (s ^ (s >> 3)) & 1u;
            s = (s >> 1) + (b << 30);
        }
    }
    state = s;
    return s;
}

// A triangle between -0.5 and +0.5 whose rising part takes the fraction
// `limit` of a cycle. The sample returned belongs to the phase before the step.
inline Quad stepOscillator(OscillatorState& s) {
    const Quad zero = splat(0.0f);
    const Quad phase = s.phase;
    const Quad y = (quadMax(phase, zero) * s.riseSlope + quadMin(phase, zero) * s.fallSlope) - 0.5f;
    Quad next = phase + s.increment;
    // One wrap at most: subtracting +0.0 in the other lanes leaves them as they are.
    next = next - maskAnd(splat(1.0f), maskLess(s.limit, next));
    s.phase = next;
    s.output = y;
    return y;
}

// Attack until the level passes 1.0, then decay down to the sustain level;
// a negative attack rate is a release that rests at 0.
inline Quad stepEnvelope(EnvelopeState& e) {
    const Quad v = e.level;
    const Quad a = maskAndNot(e.attackRate, e.decaying);
    const Quad d = maskAnd(maskAnd(e.decayRate, e.decaying), maskLess(e.sustainLevel, v));
    const Quad next = (v + a) + d;
    e.decaying = maskOr(e.decaying, maskLess(splat(1.0f), next));
    e.level = quadMin(quadMax(next, splat(0.0f)), splat(1.0f));
    return e.level;
}

// One-pole low-pass. Returns the smoothed input and the input minus it.
inline QuadPair smooth(SmootherState& s, Quad x) {
    const Quad v = (x - s.value) * s.coefficient + s.value;
    s.value = v;
    return QuadPair{v, x - v};
}

// Two complex one-pole stages sharing one pair of coefficients; each state's
// upper side is held at 1024 so that an unstable filter stays finite.
// Returns the new real2 and imag2.
inline QuadPair stepResonator(ResonatorState& r, Quad x) {
    const Quad limit = splat(1024.0f);
    const Quad sn = r.sinCoef;
    const Quad cs = r.cosCoef;
    const Quad d = r.real1 - x;
    r.diff1 = d;
    const Quad real1 = quadMin(x + (d * cs + r.imag1 * sn), limit);
    r.imag1 = quadMin(r.imag1 * cs - d * sn, limit);
    r.real1 = real1;
    const Quad e = r.real2 - real1;
    const Quad real2 = quadMin(real1 + (e * cs + r.imag2 * sn), limit);
    r.imag2 = quadMin(r.imag2 * cs - e * sn, limit);
    r.real2 = real2;
    return QuadPair{real2, r.imag2};
}

// (ln 2 / 12)^k / k! for k = 1 to 16, the nearest float32 values.
constexpr float kSemitoneSeries[16] = {
    0x1.d93040p-5f,   0x1.b551aap-10f,  0x1.0d721ap-15f,  0x1.f20a9cp-22f,
    0x1.703afep-28f,  0x1.c5c198p-35f,  0x1.df44b2p-42f,  0x1.baf022p-49f,
    0x1.6be084p-56f,  0x1.0d08f6p-63f,  0x1.69a8ecp-71f,  0x1.bda8dap-79f,
    0x1.faece8p-87f,  0x1.0bb6a6p-94f,  0x1.07ea18p-102f, 0x1.e7d144p-111f};

// 2^(x/12) by the exponential series up to the 16th power, no range
// reduction, for N inputs at once. Each result is exactly what the series
// gives for its input alone; running them in step lets the processor overlap
// their chains of multiplications.
template <class V, size_t N>
inline void semitoneRatios(const V (&x)[N], V (&ratios)[N]) {
    V p[N];
    for (size_t i = 0; i < N; ++i) {
        ratios[i] = V{} + 1.0f;
        p[i] = x[i];
    }
    for (float a : kSemitoneSeries) {
        for (size_t i = 0; i < N; ++i) {
            ratios[i] = ratios[i] + a * p[i];
            p[i] = p[i] * x[i];
        }
    }
}

// Cycles per sample of 440 Hz: the phase increment at 0 semitones.
constexpr float kBaseIncrement = 440.0f / kSampleRate;
// Radians per sample of 440 Hz (2 pi 440 / 44100): the filter angle at 0 semitones.
constexpr float kBaseAngle = 0x1.00c694p-4f;

inline Quad semitoneRatio(Quad x) {
    const Quad in[1] = {x};
    Quad out[1];
    semitoneRatios(in, out);
    return out[0];
}

// Sine and cosine by their Taylor series to x^7 and x^6, no range reduction:
// callers pass angles per sample, which stay small for audible frequencies.
template <class V>
inline LanePair<V> sinCos(V x) {
    const V x2 = x * x;
    const V x3 = x2 * x;
    const V x4 = x2 * x2;
    const V x5 = x2 * x3;
    const V x6 = x3 * x3;
    const V x7 = x3 * x4;
    const V sine = (x + (-1.0f / 6.0f) * x3) + ((1.0f / 120.0f) * x5 + (-1.0f / 5040.0f) * x7);
    const V cosine = ((-1.0f / 2.0f) * x2 + 1.0f) + ((1.0f / 24.0f) * x4 + (-1.0f / 720.0f) * x6);
    return LanePair<V>{sine, cosine};
}

// (1 + x)^n by the binomial series up to the x^4 term.
template <class V>
inline V binomialPower(V x, V n) {
    const V m1 = n - 1.0f;
    const V m2 = m1 - 1.0f;
    const V m3 = m2 - 1.0f;
    const V t1 = n * x;
    const V t2 = (m1 * x) * t1;
    const V t3 = (m2 * x) * t2;
    const V t4 = (m3 * x) * t3;
    return ((t1 + 0.5f * t2) + ((1.0f / 6.0f) * t3 + (1.0f / 24.0f) * t4)) + 1.0f;
}
