/*
 * Drives the vocoder one sample at a time through renderVocoder on the SilentSongEngine fixture
 * and checks its expanded settings, band weights, tone-level and gain ramps, and which lanes of
 * channel 0 each bus hears. The helpers write channel 0 and the noise sample directly, so the
 * vocoder gets an excitation without any song events. slotsAfterOneSample clears the shared send
 * slots before each sample, so the sum it returns holds that one sample alone. Tests that need a
 * known bus and shared state rebuild it themselves; the others start from the fixture's state.
 */
#include <cstring>

#include "effects/vocoder.h"
#include "engine_fixture.h"

namespace {

using VocoderTest = SilentSongEngine;

// Writes the same gain to all four lanes of every band group, so the bus answers on all sixteen
// bands.
void setBusGains(VocoderBus& bus, float gain) {
    for (BandGroup& group : bus.groups) group.gain = splat(gain);
}

// Channel 0 sounding on every lane, sending everywhere, panned centre.
void soundChannelZero(Engine& e) {
    // A nonzero resonator output with full velocity gain and full sends gives the vocoder a tone
    // to hear on every lane.
    ChannelRecord& c = e.synth.channels[0];
    c.filters[0].resonator.real2 = splat(0.25f);
    c.velocityGain = splat(1.0f);
    c.pan = splat(0.0f);
    for (Quad& level : c.sendLevels) level = splat(1.0f);
    // The noise sample reaches renderVocoder as its own argument, apart from the channels.
    e.synth.noise.sample = 0.125f;
}

// One vocoder sample as the engine renders it, the channels left as they are.
void vocoderSample(Engine& e) {
    renderVocoder(e.effects.vocoder, vocoderToneSource(e.synth), e.synth.noise.sample, e.synth.mutes,
                  e.synth.sends);
}

SendSlot slotsAfterOneSample(Engine& e) {
    // renderVocoder adds into the slots, so without this clear the sum would carry every earlier
    // sample.
    zeroFill(e.synth.sends, sizeof e.synth.sends);
    vocoderSample(e);
    SendSlot sum{};
    // Summing over all slots gives one right and one left quad, whichever slots the bus writes to.
    for (const SendSlot& slot : e.synth.sends) {
        sum.right += slot.right;
        sum.left += slot.left;
    }
    return sum;
}

TEST_F(VocoderTest, SettingsAndBandAnglesExpandFromTheStoredBytes) {
    const VocoderSettings s = expandVocoderSettings(kVocoderExponents, kVocoderMantissas);
    EXPECT_EQ(s.baseAngle, 0.0654296875f);
    EXPECT_EQ(s.angleRatio, 1.21875f);
    EXPECT_EQ(s.lowBandDamping, -0.0341796875f);
    EXPECT_EQ(s.bandDamping, -0.02197265625f);
    EXPECT_EQ(s.noiseDamping, -0.0791015625f);
    EXPECT_EQ(s.powerCoefficient, 0.0013580322265625f);
    // These weights reappear as bus B's tone weights in the next test: 1016 for band 0, 512 for
    // the rest.
    EXPECT_EQ(s.bandWeights[0], 1016.0f);
    for (int b = 1; b < 16; ++b) EXPECT_EQ(s.bandWeights[b], 512.0f) << b;

    // Each angle is the previous one times angleRatio, starting at baseAngle: 0.0654297 × 1.21875
    // = 0.0797424, and 0.0654297 × 1.21875^15 ≈ 1.2720209 for band 15.
    const double expected[16] = {0.0654297, 0.0797424, 0.0971861, 0.1184455, 0.1443555, 0.1759333,
                                 0.2144187, 0.2613228, 0.3184871, 0.3881562, 0.4730653, 0.5765484,
                                 0.7026684, 0.8563771, 1.0437095, 1.2720209};
    float angles[16];
    bandAngles(s, angles);
    for (int b = 0; b < 16; ++b) EXPECT_NEAR(angles[b], expected[b], 6e-8) << "band " << b;
}

TEST_F(VocoderTest, BandZeroWeightsTheRealOutputTheOthersTheImaginary) {
    for (int b = 0; b < 16; ++b) {
        // The sixteen bands are stored as four groups of four lanes, so band b is in group b / 4,
        // lane b % 4.
        const BandGroup& group = engine.effects.vocoder.buses[1].groups[b / 4];
        EXPECT_EQ(group.toneWeightReal[b % 4], b == 0 ? 1016.0f : 0.0f) << b;
        EXPECT_EQ(group.toneWeightImag[b % 4], b == 0 ? 0.0f : 512.0f) << b;
    }
}

TEST_F(VocoderTest, ToneLevelRisesSlowlyAndFallsFastBetweenItsClamps) {
    // Only lane 0 gets a slope; lane 1 keeps the fixture's, which the final check expects to leave
    // it at 0.
    engine.effects.vocoder.shared.toneLevelSlope[0] = 0.00004f;
    int samples = 0;
    while (engine.effects.vocoder.shared.toneLevel[0] < 1.0f && samples < 30000) {
        vocoderSample(engine);
        ++samples;
    }
    // 1 / 0.00004 would be 25,000 steps; the exact count pins the float arithmetic of the ramp, so
    // any change to how the level is stepped shows here.
    EXPECT_EQ(samples, 25003);

    engine.effects.vocoder.shared.toneLevelSlope[0] = -0.0011f;
    samples = 0;
    while (engine.effects.vocoder.shared.toneLevel[0] > 0.0f && samples < 2000) {
        vocoderSample(engine);
        ++samples;
    }
    // Falling from 1.0 by 0.0011 a sample, 1 / 0.0011 ≈ 909.1, so the level first reaches 0 on
    // sample 910.
    EXPECT_EQ(samples, 910);
    // One more sample checks that the lower clamp holds the level at 0 instead of letting it go
    // negative.
    vocoderSample(engine);
    EXPECT_EQ(engine.effects.vocoder.shared.toneLevel[0], 0.0f);
    EXPECT_EQ(engine.effects.vocoder.shared.toneLevel[1], 0.0f) << "bus B's lane moved with bus A's slope";
}

TEST_F(VocoderTest, OneTickRampsEveryGainToTheRowInEqualSteps) {
    // What an automation tick writes: the slope that reaches the row in 1,102 samples.
    const Quad row = {0.5f, 0.25f, 2.0f, 0.0f};
    BandGroup& group = engine.effects.vocoder.buses[0].groups[2];
    group.gain = splat(1.0f);
    // 0.000907441 is about 1 / 1102: lane 0 moves (0.5 − 1) × 0.000907441 ≈ −0.000454 a sample and
    // arrives at 0.5 after 1,102 samples.
    group.gainSlope = (row - group.gain) * 0.000907441f;
    soundChannelZero(engine);
    Quad previous = group.gain;
    for (int i = 0; i < 1102; ++i) {
        vocoderSample(engine);
        const Quad step = group.gain - previous;
        // Each step must equal the slope, so the ramp stays linear up to the last sample.
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(step[k], group.gainSlope[k], 1e-6f) << "sample " << i;
        previous = group.gain;
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(group.gain[k], row[k], 1e-4f) << k;
}

TEST_F(VocoderTest, SilentWithZeroGainsWhateverTheExcitation) {
    soundChannelZero(engine);
    // With full tone level and a sounding channel, only the fixture's zero gains can keep the
    // output silent.
    engine.effects.vocoder.shared.toneLevel = splat(1.0f);
    for (int i = 0; i < 100; ++i) {
        const SendSlot sum = slotsAfterOneSample(engine);
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(sum.right[k] == 0.0f && sum.left[k] == 0.0f) << "sample " << i;
    }
}

TEST_F(VocoderTest, EachBusAnswersOnlyToItsOwnLaneOfChannelZero) {
    struct Case {
        int bus;        // the bus that has gain
        int otherLane;  // the lane of channel 0 that bus must not hear
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
        SendSlot reference{};
        for (bool disturb : {false, true}) {
            // Each pass rebuilds both buses and clears the shared state, so the disturbed pass
            // starts exactly where the reference pass did.
            setUpVocoderBus(kVocoderExponents, kVocoderMantissas, engine.effects.vocoder.buses[0]);
            setUpVocoderBus(kVocoderExponents, kVocoderMantissas, engine.effects.vocoder.buses[1]);
            zeroFill(&engine.effects.vocoder.shared, sizeof engine.effects.vocoder.shared);
            // At 0.01 a sample the tone level reaches 1 within the first 100 of the 200 samples.
            engine.effects.vocoder.shared.toneLevelSlope = splat(0.01f);
            setBusGains(c.bus == 0 ? engine.effects.vocoder.buses[0] : engine.effects.vocoder.buses[1], 1.0f);
            soundChannelZero(engine);
            if (disturb) {
                ChannelRecord& ch = engine.synth.channels[0];
                // Lanes 2 and 3 are disturbed as well, so the bus must not hear them either.
                for (int lane : {c.otherLane, 2, 3}) {
                    ch.filters[0].resonator.real2[lane] = -3.0f;
                    ch.velocityGain[lane] = 0.5f;
                    ch.pan[lane] = 0.75f;
                    for (Quad& level : ch.sendLevels) level[lane] = 4.0f;
                }
            }
            SendSlot sum{};
            // Only the last sample's sum is kept; the earlier samples let the filters settle.
            for (int i = 0; i < 200; ++i) sum = slotsAfterOneSample(engine);
            if (!disturb) {
                reference = sum;
                EXPECT_NE(sum.right[0], 0.0f) << "bus " << c.bus << " is silent";
            } else {
                // memcmp asks for byte-identical sums, stricter than float equality: it also tells
                // −0 from 0.
                EXPECT_EQ(std::memcmp(&sum, &reference, sizeof sum), 0) << "bus " << c.bus << " heard another lane";
            }
        }
    }
}

}  // namespace
