/*
 * Checks the synth's vector kernels, which work on a Quad of four float lanes, against exact
 * values worked out in double or long double or by hand. Each test fills a state struct directly,
 * steps it, and reads single lanes through lane(). Different lanes usually get different inputs,
 * so one call covers several cases side by side, such as an advancing lane next to a still one.
 * The shift-register test also compares nextRandom with a bit-by-bit reference over a wide spread
 * of states.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "synth/kernels.h"

namespace {

float lane(Quad q, int k) { return q[k]; }

TEST(Pow2, IsExactAtIntegersAndCorrectlyRoundedToFloatBetween) {
    EXPECT_EQ(pow2(0.0), 1.0);
    EXPECT_EQ(pow2(-16.0), 0x1p-16);
    EXPECT_EQ(pow2(4.0), 16.0);
    // Every value a preset byte can give for the exponents the song uses.
    for (int step = -32 * 12; step <= 8 * 12; ++step) {
        const double x = step / 12.0;
        EXPECT_EQ(static_cast<float>(pow2(x)), static_cast<float>(std::exp2l(x))) << x;
    }
    // -16.75 is not a multiple of 1/12, so it is checked on its own.
    EXPECT_EQ(static_cast<float>(pow2(-16.75)), static_cast<float>(std::exp2l(-16.75L)));
}

TEST(Pow2, SaturatesFarOutOfRange) {
    // Out-of-range exponents must give exactly 0 or infinity.
    EXPECT_EQ(pow2(-5000.0), 0.0);
    EXPECT_EQ(pow2(5000.0), INFINITY);
    EXPECT_EQ(pow2(-INFINITY), 0.0);
}

TEST(StepOscillator, RunsATriangleAndWrapsOncePerStep) {
    OscillatorState s{};
    s.limit = splat(0.5f);
    s.riseSlope = splat(2.0f);
    s.fallSlope = splat(-2.0f);
    s.increment = Quad{0.25f, 0.0f, 0.25f, 0.25f};
    // The output comes from the phase before the step: rise slope for a positive phase, fall slope
    // for a negative one, minus 0.5. Then the phase advances and drops by 1 past the limit. Trace:
    // phase 0.5 gives 2*0.5-0.5 = 0.5, and the new phase 0.75 wraps to -0.25. That then gives
    // -2*-0.25-0.5 = 0.
    const float outputs[] = {-0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f};
    const float phases[] = {0.25f, 0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        const Quad y = stepOscillator(s);
        EXPECT_EQ(lane(y, 0), outputs[i]) << i;
        EXPECT_EQ(lane(s.output, 0), outputs[i]) << i;
        EXPECT_EQ(lane(s.phase, 0), phases[i]) << i;
        // A lane that does not advance stays at the bottom of its triangle.
        EXPECT_EQ(lane(y, 1), -0.5f) << i;
        EXPECT_EQ(lane(s.phase, 1), 0.0f) << i;
    }
}

TEST(StepOscillator, SawtoothShapeFallsSteeply) {
    OscillatorState s{};
    s.limit = splat(0.75f);
    // These slopes make both edges meet at the peak: 0.75*(1/0.75)-0.5 = 0.5 at the limit, and
    // -0.25*-4-0.5 = 0.5 just after the wrap.
    s.riseSlope = splat(1.0f / 0.75f);
    s.fallSlope = splat(-4.0f);
    s.increment = splat(0.5f);
    stepOscillator(s);  // phase 0.5
    stepOscillator(s);  // 1.0 > 0.75: wraps to 0.0
    EXPECT_EQ(lane(s.phase, 0), 0.0f);
    s.phase = splat(-0.125f);
    EXPECT_EQ(lane(stepOscillator(s), 0), 0.0f);  // -0.125 * -4 - 0.5
}

TEST(StepEnvelope, AttackDecaySustainAndReleaseLaneByLane) {
    EnvelopeState e{};
    // Lanes: decay to 0.5; decay towards 0.6 (stops one step below);
    // release from 1.0; a zeroed envelope.
    e.attackRate = Quad{0.3f, 0.3f, -0.4f, 0.0f};
    e.decayRate = Quad{-0.25f, -0.25f, -0.25f, 0.0f};
    e.sustainLevel = Quad{0.5f, 0.6f, 0.0f, 0.0f};
    e.level = Quad{0.0f, 0.0f, 1.0f, 0.0f};
    // Lanes 0 and 1 rise by 0.3 until 1.2 is clamped to 1.0, then fall by 0.25. Lane 1 falls to
    // 0.5 and stops there, below its 0.6 sustain. Lane 2 falls by 0.4 from 1.0 and is clamped at
    // 0.
    const float expected[][4] = {
        {0.3f, 0.3f, 0.6f, 0.0f},   {0.6f, 0.6f, 0.2f, 0.0f},   {0.9f, 0.9f, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0.0f},   {0.75f, 0.75f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.0f, 0.0f},
    };
    for (int i = 0; i < 7; ++i) {
        const Quad level = stepEnvelope(e);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(lane(level, k), expected[i][k]) << "step " << i << " lane " << k;
            EXPECT_GE(lane(level, k), 0.0f);
            EXPECT_LE(lane(level, k), 1.0f);
        }
        if (i == 2) {
            EXPECT_EQ(asBits(e.decaying)[0], 0) << "not decaying before passing 1.0";
        }
    }
    const QuadBits decaying = asBits(e.decaying);
    // decaying is a per-lane bit mask: all ones (-1) when set, 0 when clear.
    EXPECT_EQ(decaying[0], -1);
    EXPECT_EQ(decaying[1], -1);
    EXPECT_EQ(decaying[2], 0);  // a release never enters decay
    EXPECT_EQ(decaying[3], 0);
}

TEST(Smooth, CoefficientOneFollowsAndZeroHolds) {
    SmootherState s{};
    s.coefficient = Quad{1.0f, 0.0f, 0.5f, 0.0f};
    s.value = Quad{0.0f, 3.0f, 1.0f, 0.0f};
    // first is the new value, value + coefficient*(input - value), and second is input minus that
    // new value. Lane 2: 1 + 0.5*(2-1) = 1.5, and 2 - 1.5 = 0.5. Lane 1 holds 3, so its second is
    // 2 - 3 = -1.
    const QuadPair r = smooth(s, splat(2.0f));
    EXPECT_EQ(lane(r.first, 0), 2.0f);
    EXPECT_EQ(lane(r.second, 0), 0.0f);
    EXPECT_EQ(lane(r.first, 1), 3.0f);
    EXPECT_EQ(lane(r.second, 1), -1.0f);
    EXPECT_EQ(lane(r.first, 2), 1.5f);
    EXPECT_EQ(lane(r.second, 2), 0.5f);
    EXPECT_EQ(lane(s.value, 2), 1.5f);
}

// Puts the pole at the given angle and radius, taking the coefficients from the kernel's own
// sinCos so that they match what the synth computes.
ResonatorState resonatorAt(float angle, float radius) {
    ResonatorState r{};
    const QuadPair sc = sinCos(splat(angle));
    r.sinCoef = sc.first * radius;
    r.cosCoef = sc.second * radius;
    return r;
}

TEST(StepResonator, SettlesOnAConstantInput) {
    ResonatorState r = resonatorAt(0.3f, 0.9f);
    const Quad x = Quad{0.25f, -0.5f, 0.0f, 1.0f};
    // With radius 0.9, the ringing from the start has died away long before 3000 steps. Both
    // stages then pass the constant input through unchanged, with no imaginary part.
    for (int i = 0; i < 3000; ++i) stepResonator(r, x);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(lane(r.real1, k), lane(x, k), 1e-6f) << k;
        EXPECT_NEAR(lane(r.real2, k), lane(x, k), 1e-6f) << k;
        EXPECT_NEAR(lane(r.imag1, k), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(lane(r.imag2, k), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(lane(r.diff1, k), 0.0f, 1e-6f) << k;
    }
}

TEST(StepResonator, HoldsTheUpperSideOnlyAt1024) {
    ResonatorState r = resonatorAt(0.3f, 0.9f);
    const QuadPair out = stepResonator(r, Quad{1e6f, -1e6f, 0.0f, 0.0f});
    // Only the upper side is clipped: lane 0 stops at 1024, while lane 1 goes far below -1024.
    EXPECT_EQ(lane(r.real1, 0), 1024.0f);
    EXPECT_LT(lane(r.real1, 1), -1024.0f);
    EXPECT_LT(lane(out.first, 1), -1024.0f);
    EXPECT_EQ(lane(r.diff1, 1), 1e6f);  // previous real1 0 minus the input
    EXPECT_EQ(lane(out.first, 2), 0.0f);
    // The second stage rings above its held input and is clipped there too.
    float highest = 0.0f;
    // After the first step, lane 0's input to the second stage is held at 1024. Its overshoot must
    // also be clipped to exactly 1024.
    for (int i = 0; i < 50; ++i) highest = std::fmax(highest, lane(stepResonator(r, splat(1e6f)).first, 0));
    EXPECT_EQ(highest, 1024.0f);
}

TEST(SemitoneRatio, SeriesOfTheTwelfthRootOfTwo) {
    EXPECT_EQ(lane(semitoneRatio(splat(0.0f)), 0), 1.0f);
    const Quad r = semitoneRatio(Quad{12.0f, -12.0f, 24.0f, 1.0f});
    // Tolerances grow with the result, since the series is evaluated in float.
    EXPECT_NEAR(lane(r, 0), 2.0f, 2e-6f);
    EXPECT_NEAR(lane(r, 1), 0.5f, 1e-6f);
    EXPECT_NEAR(lane(r, 2), 4.0f, 4e-6f);
    EXPECT_NEAR(lane(r, 3), 1.0594631f, 1e-6f);
}

TEST(SemitoneRatio, CoefficientsAreTheNearestFloats) {
    // The long double literal is ln 2, so term k is (ln 2/12)^k/k!. Each table entry must be that
    // term rounded to float.
    const long double t = 0.693147180559945309417232121458176568L / 12.0L;
    long double term = 1.0L;
    for (int k = 1; k <= 16; ++k) {
        term = term * t / k;
        EXPECT_EQ(kSemitoneSeries[k - 1], static_cast<float>(term)) << k;
    }
    EXPECT_EQ(kSemitoneSeries[0], 0.057762265f);
    EXPECT_EQ(kSemitoneSeries[15], 7.339861e-34f);
}

TEST(SinCos, TaylorSeriesWithoutRangeReduction) {
    const QuadPair r = sinCos(Quad{0.0f, 0.1f, 1.0f, 5.67f});
    EXPECT_EQ(lane(r.first, 0), 0.0f);
    EXPECT_EQ(lane(r.second, 0), 1.0f);
    EXPECT_NEAR(lane(r.first, 1), std::sin(0.1), 1e-7);
    EXPECT_NEAR(lane(r.second, 1), std::cos(0.1), 1e-7);
    EXPECT_NEAR(lane(r.first, 2), std::sin(1.0), 3e-5);
    EXPECT_NEAR(lane(r.second, 2), std::cos(1.0), 3e-5);
    // Far beyond the series' range: no clamping.
    const double x = 5.67;
    // The references sum sine to the x^7 term and cosine to the x^6 term. The kernel must agree
    // with these, not with the true functions.
    const double sine = (x - x * x * x / 6) + (std::pow(x, 5) / 120 - std::pow(x, 7) / 5040);
    const double cosine = (1 - x * x / 2) + (std::pow(x, 4) / 24 - std::pow(x, 6) / 720);
    EXPECT_NEAR(lane(r.first, 3), sine, 1e-3);
    EXPECT_NEAR(lane(r.second, 3), cosine, 1e-3);
    // Without range reduction, both values at 5.67 lie far outside [-1, 1].
    EXPECT_LT(lane(r.first, 3), -10.0f);
    EXPECT_LT(lane(r.second, 3), -10.0f);
}

TEST(BinomialPower, Identities) {
    const Quad x = Quad{-0.5f, -0.25f, 0.3f, -0.99f};
    const Quad zero = splat(0.0f);
    const Quad one = splat(1.0f);
    const Quad byZero = binomialPower(x, zero);
    const Quad ofZero = binomialPower(zero, Quad{0.06f, 2.4f, 7.6f, 3.0f});
    const Quad byOne = binomialPower(x, one);
    for (int k = 0; k < 4; ++k) {
        // binomialPower(x, p) stands for (1+x)^p. A power of 0 or a base offset of 0 gives exactly
        // 1, and a power of 1 gives exactly 1+x.
        EXPECT_EQ(lane(byZero, k), 1.0f) << k;
        EXPECT_EQ(lane(ofZero, k), 1.0f) << k;
        EXPECT_EQ(lane(byOne, k), 1.0f + lane(x, k)) << k;
    }
    // Squares are exact to the x^2 term.
    EXPECT_EQ(lane(binomialPower(splat(0.5f), splat(2.0f)), 0), 2.25f);
}

TEST(BinomialPower, PoleRadiusOfAHalfResonanceAt440Hz) {
    const float radius = lane(binomialPower(splat(-0.5f), splat(0.06268938f)), 0);
    // 0.5^0.06268938 is 0.957478, but the kernel gives 0.958068. The test pins the kernel's own
    // value so the synth's output does not drift.
    EXPECT_NEAR(radius, 0.958068f, 1e-6f);
    EXPECT_GT(std::fabs(radius - 0.957478f), 5e-4f);  // not the exact power
}

TEST(NextRandom, ShiftRegisterSequenceFromOne) {
    uint32_t state = 1;
    // Each call makes eight single steps. Starting at 1, the bit moves down eight places per call:
    // 1<<23, 1<<15, 1<<7. The third step from 1<<7 reaches bit 3, whose tap feeds bit 30, and
    // after eight steps the state is (1<<30)+(1<<27) = 9<<27.
    const uint32_t expected[] = {1u << 23, 1u << 15, 1u << 7, 9u << 27, 9u << 19, 9u << 11};
    for (uint32_t value : expected) {
        EXPECT_EQ(nextRandom(state), value);
        EXPECT_EQ(state, value);
    }
}

TEST(NextRandom, EightStepsAtOnceAsOneByOne) {
    // Every state, also those past 2^31 that no seed reaches, against the
    // register stepped bit by bit.
    uint32_t probe = 12345;
    for (int i = 0; i < 200000; ++i) {
        // A linear congruential sequence only spreads the start states. The three variants per
        // probe also cover states with bit 31 set.
        probe = probe * 1664525u + 1013904223u;
        for (uint32_t start : {probe, probe >> 1, probe | 0x80000000u}) {
            uint32_t expected = start;
            // One register step shifts right by one and puts bit 0 XOR bit 3 into bit 30.
            for (int k = 0; k < 8; ++k) expected = (expected >> 1) + (((expected ^ (expected >> 3)) & 1u) << 30);
            uint32_t state = start;
            ASSERT_EQ(nextRandom(state), expected) << start;
            ASSERT_EQ(state, expected);
        }
    }
}

}  // namespace
