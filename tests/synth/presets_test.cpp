/*
 * Tests how preset bytes become floats and how they reach channel lanes. scaleBytes multiplies
 * signed mantissa bytes by 2 to their exponents, and roundToFloat rounds doubles to float,
 * subnormals included. loadPreset and setParam write a whole expanded preset row, or one scaled
 * value, into a single lane of a channel record, leaving the other lanes alone. The fixture's
 * synth holds the expanded rows that these tests compare against.
 */
#include <cmath>

#include "synth_fixture.h"

namespace {

using Presets = SynthTest;

TEST_F(Presets, ScaleBytesAppliesEachExponent) {
    const int8_t exponents[] = {-7, 0, 3, -18, -2};
    const int8_t mantissas[] = {-16, 127, -128, 25, -67};
    float out[5];
    // Each output is mantissa*2^exponent: -16*2^-7 = -0.125, -128*2^3 = -1024, -67*2^-2 = -16.75.
    scaleBytes(5, exponents, mantissas, out);
    EXPECT_EQ(out[0], -0.125f);
    EXPECT_EQ(out[1], 127.0f);
    EXPECT_EQ(out[2], -1024.0f);
    EXPECT_EQ(out[3], 25.0f / 262144.0f);
    EXPECT_EQ(out[4], -16.75f);
}

TEST_F(Presets, ValuesBelowTheNormalFloatsSurviveFlushToZero) {
    // Start-up values are not subject to flush-to-zero: a song whose
    // exponents reach below 2^-126 keeps its tiny values, rounded to the
    // nearest float as any other.
    const int8_t exponents[] = {-128, -128, -128, -128};
    const int8_t mantissas[] = {3, -1, 127, 0};
    float out[4];
    scaleBytes(4, exponents, mantissas, out);
    EXPECT_EQ(out[0], 0x3p-128f);
    EXPECT_EQ(out[1], -0x1p-128f);
    EXPECT_EQ(out[2], 0x7Fp-128f);
    EXPECT_EQ(out[3], 0.0f);

    struct Case {
        double in;
        float out;
    };
    // At 2^-140, a float keeps 9 bits after the leading one. 0x1.2345 cut to 1.001000110 leaves a
    // remainder above half, so it rounds up to 0x1.238. 0x1.fffffffp-127 rounds up to the smallest
    // normal, 2^-126.
    const Case cases[] = {
        {0x1p-149, 0x1p-149f},             {0x1.8p-149, 0x1p-148f},  // a tie goes to the even neighbour
        {0x1.4p-148, 0x1p-148f},           {-0x1p-150, -0.0f},       // half the smallest: to even, zero
        {0x1.fffffffp-127, 0x1p-126f},     {0x1.2345p-140, 0x1.238p-140f},
        {0x1p-126, 0x1p-126f},             {1.0 / 3.0, static_cast<float>(1.0 / 3.0)},
    };
    for (const Case& c : cases) EXPECT_EQ(roundToFloat(c.in), c.out) << c.in;
    // The negative tie rounds to zero but keeps its sign.
    EXPECT_TRUE(std::signbit(roundToFloat(-0x1p-150)));
}

TEST_F(Presets, ExpandedRowsRestartTheExponentsForEveryPreset) {
    for (uint32_t k = 0; k < kPresetParams; ++k) {
        // Every row is built from its own bytes times the per-parameter exponents, so row 14 does
        // not depend on the rows before it.
        EXPECT_EQ(synth.presets[0][k], std::ldexp(static_cast<float>(kPresetZero[k]), kParamExponents[k])) << k;
        EXPECT_EQ(synth.presets[14][k], std::ldexp(static_cast<float>(kPresetNoise[k]), kParamExponents[k])) << k;
    }
    EXPECT_EQ(synth.presets[1][0], 0.0f);
}

TEST_F(Presets, ShapeBytesGiveLimitAndSlopes) {
    ChannelRecord& c = synth.channels[2];
    loadPreset(c, 1, 0);  // oscillator shapes 127, LFO shape 0
    const OscillatorState& osc = c.oscillators[0].state;
    // Shape 127 gives limit 255/256, rise 1/limit = 256/255 and fall -1/(1-limit) = -256. LFO
    // shape 0 gives limit 128/256 = 0.5 and slopes of plus and minus 2, consistent with limit =
    // (shape+128)/256.
    EXPECT_EQ(osc.limit[1], 0.99609375f);
    EXPECT_EQ(osc.riseSlope[1], static_cast<float>(256.0 / 255.0));
    EXPECT_EQ(osc.fallSlope[1], -256.0f);
    EXPECT_EQ(c.lfo.limit[1], 0.5f);
    EXPECT_EQ(c.lfo.riseSlope[1], 2.0f);
    EXPECT_EQ(c.lfo.fallSlope[1], -2.0f);
    // Ratios are 2^octaves: preset 0's oscillators sit at 0, -1/256 and +1/256 octave.
    EXPECT_EQ(c.oscillators[0].ratio[1], 1.0f);
    EXPECT_EQ(c.oscillators[1].ratio[1], static_cast<float>(std::exp2l(-1.0L / 256)));
    EXPECT_EQ(c.oscillators[2].ratio[1], static_cast<float>(std::exp2l(1.0L / 256)));
    EXPECT_EQ(c.presetRow[1], synth.presets[0]);
}

TEST_F(Presets, LoadCopiesTheRowIntoOneLaneOnly) {
    ChannelRecord& c = synth.channels[0];
    loadPreset(c, 2, kBrightPreset);
    const float* r = synth.presets[kBrightPreset];
    // The row layout checked here: live parameters first, oscillator gains at 11, 14 and 17,
    // filter 1 at 40 to 47, and the LFO increment at 48. Lanes 0, 1 and 3 stay zero, with no row
    // pointer.
    for (uint32_t k = 0; k < kLiveParams; ++k) EXPECT_EQ(c.liveParams[k][2], r[k]) << k;
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(c.oscillators[j].gain[2], r[11 + 3 * j]) << j;
    const FilterSlot& f = c.filters[1];
    const float filter1[] = {f.cutoff[2],   f.resonance[2],    f.keyTrack[2],    f.envDepth[2],
                             f.lfoDepth[2], f.highPassGain[2], f.lowPassGain[2], f.bandPassGain[2]};
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(filter1[k], r[40 + k]) << k;
    EXPECT_EQ(c.lfo.increment[2], r[48]);
    for (uint32_t lane : {0u, 1u, 3u}) {
        for (float v : laneValues(c, lane)) EXPECT_EQ(v, 0.0f) << lane;
        EXPECT_EQ(c.presetRow[lane], nullptr);
    }
}

TEST_F(Presets, IndexFifteenLoadsPresetZero) {
    ChannelRecord& c = synth.channels[4];
    loadPreset(c, 0, 0);
    loadPreset(c, 3, 15);
    // Index 15 points the lane at row 0 itself, so its values match a lane loaded with preset 0.
    EXPECT_EQ(c.presetRow[3], synth.presets[0]);
    EXPECT_EQ(laneValues(c, 0), laneValues(c, 3));
}

TEST_F(Presets, SetParamScalesByTheParameterExponent) {
    struct Case {
        uint32_t index;
        int32_t value;
        float expected;
    };
    // The value is scaled by that parameter's exponent: -16*2^-7 = -0.125, 32*2^-4 = 2, 10*2^-8,
    // and 127*2^-8.
    const Case cases[] = {{0, -16, -0.125f}, {1, 32, 2.0f},   {3, 10, 10.0f / 256},
                          {6, -12, -12.0f},  {9, 127, 127.0f / 256}, {10, -128, -1.0f}};
    for (const Case& k : cases) {
        ChannelRecord& c = synth.channels[1];
        setParam(c, 2, k.index, k.value);
        EXPECT_EQ(c.liveParams[k.index][2], k.expected) << k.index;
        // Only the addressed lane changes, and lane 1 keeps 0.
        EXPECT_EQ(c.liveParams[k.index][1], 0.0f) << k.index;
    }
}

TEST_F(Presets, SetParamBeyondTheLiveParametersChangesNothing) {
    ChannelRecord& c = synth.channels[3];
    loadPreset(c, 0, kBrightPreset);
    const std::vector<uint8_t> before = recordBytes(c);
    // Indices from 11 up, including the largest uint32_t, must leave the record byte for byte as
    // it was.
    for (uint32_t index : {11u, 32u, 50u, 51u, 255u, 0xFFFFFFFFu}) setParam(c, 0, index, 100);
    EXPECT_EQ(recordBytes(c), before);
}

TEST_F(Presets, ReloadRestoresLiveValuesAndResetsOnlyTheLfoPhase) {
    ChannelRecord& c = synth.channels[1];
    loadPreset(c, 1, kBrightPreset);
    noteOn(c, 1, 60, 100);
    render(300);
    setParam(c, 1, 0, 64);
    setParam(c, 1, 4, -50);
    ASSERT_NE(c.lfo.phase[1], 0.0f);
    // The whole record is copied, so the fields after the reload can be compared with those before
    // it.
    const ChannelRecord before = c;
    loadPreset(c, 1, kBrightPreset);
    // setParam(0, 64) had set pan to 64*2^-7 = 0.5. The reload puts back the preset's value.
    EXPECT_EQ(before.pan[1], 0.5f);
    EXPECT_EQ(c.pan[1], synth.presets[kBrightPreset][0]);
    EXPECT_EQ(c.sendLevels[3][1], synth.presets[kBrightPreset][4]);
    // Only the LFO phase restarts. Oscillator phases, envelope levels, filter state, glide and
    // pitch carry on across the reload.
    EXPECT_EQ(c.lfo.phase[1], 0.0f);
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(c.oscillators[j].state.phase[1], before.oscillators[j].state.phase[1]);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c.envelopes[i].level[1], before.envelopes[i].level[1]);
    EXPECT_EQ(c.filters[0].resonator.real2[1], before.filters[0].resonator.real2[1]);
    EXPECT_EQ(c.pitchGlide.value[1], before.pitchGlide.value[1]);
    EXPECT_EQ(c.pitch[1], before.pitch[1]);
}

}  // namespace
