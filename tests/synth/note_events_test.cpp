/*
 * Tests noteOn and noteOff on single lanes of a channel record through the SynthTest fixture. They
 * cover pitch and velocity, envelope and LFO rates taken from preset exponents, envelopes that
 * resume from their current level, and lanes left alone when no preset is loaded. Values are read
 * from the record right after an event or after render(n) samples.
 */
#include <cmath>

#include "synth_fixture.h"

namespace {

using NoteEvents = SynthTest;

TEST_F(NoteEvents, PitchAndVelocity) {
    struct Case {
        uint32_t note, velocity;
        float pitch, gain;
    };
    // Pitch is note minus 69 in semitones: 31 gives -38 and 115 gives 46. Gain is velocity/127, so
    // 64 gives 0.503937.
    const Case cases[] = {{69, 127, 0.0f, 1.0f}, {31, 64, -38.0f, 0.503937f}, {115, 6, 46.0f, 6.0f / 127}, {69, 0, 0.0f, 0.0f}};
    ChannelRecord& c = synth.channels[0];
    loadPreset(c, 1, 0);
    for (const Case& k : cases) {
        noteOn(c, 1, k.note, k.velocity);
        EXPECT_EQ(c.pitch[1], k.pitch) << k.note;
        EXPECT_FLOAT_EQ(c.velocityGain[1], k.gain) << k.velocity;
    }
    // After velocity 0 set the gain to 0, a full velocity must give exactly 1 again.
    noteOn(c, 1, 60, 127);
    EXPECT_EQ(c.velocityGain[1], 1.0f);
}

TEST_F(NoteEvents, RatesComeFromThePresetExponents) {
    ChannelRecord& c = synth.channels[5];
    loadPreset(c, 0, 0);
    noteOn(c, 0, 60, 100);
    // Preset 0: envelope 0 attack -4, decay -16, sustain 0.125; LFO rate -16.75.
    EXPECT_EQ(c.envelopes[0].attackRate[0], 0.0625f);
    EXPECT_EQ(c.envelopes[0].decayRate[0], -0x1p-16f);
    EXPECT_EQ(c.envelopes[0].sustainLevel[0], 0.125f);
    EXPECT_EQ(c.lfoEnvelope.attackRate[0], static_cast<float>(std::exp2l(-16.75L)));
    // With sustain 1 and no decay, the LFO envelope rises to full and stays there while the note
    // is held.
    EXPECT_EQ(c.lfoEnvelope.sustainLevel[0], 1.0f);
    EXPECT_EQ(c.lfoEnvelope.decayRate[0], 0.0f);
    noteOff(c, 0);
    // Release -8 for envelope 0, -16 for envelope 1.
    EXPECT_EQ(c.envelopes[0].attackRate[0], -0x1p-8f);
    EXPECT_EQ(c.envelopes[1].attackRate[0], -0x1p-16f);
    EXPECT_EQ(c.lfoEnvelope.attackRate[0], -static_cast<float>(std::exp2l(-16.75L)));
    EXPECT_EQ(c.envelopes[0].decayRate[0], -0x1p-16f);  // kept from the note-on
    // An envelope byte of 0 is a rate of 1.0: kPresetPlain's envelope 0 attack.
    loadPreset(c, 0, kPlainPreset);
    noteOn(c, 0, 60, 100);
    EXPECT_EQ(c.envelopes[0].attackRate[0], 1.0f);
}

TEST_F(NoteEvents, EnvelopesContinueFromTheirCurrentLevel) {
    ChannelRecord& c = synth.channels[2];
    loadPreset(c, 3, kBrightPreset);  // envelope 0 attack 2^-6 per sample
    noteOn(c, 3, 60, 100);
    render(10);
    const float level = c.envelopes[0].level[3];
    // Ten samples at 2^-6 each give 10/64.
    EXPECT_FLOAT_EQ(level, 10.0f / 64);
    noteOn(c, 3, 72, 100);
    // A second noteOn does not reset the level, so the attack goes on from 10/64.
    EXPECT_EQ(c.envelopes[0].level[3], level);
    render(1);
    EXPECT_EQ(c.envelopes[0].level[3], level + 0x1p-6f);
    noteOff(c, 3);  // release 2^-9 per sample from where the attack was
    render(1);
    EXPECT_EQ(c.envelopes[0].level[3], (level + 0x1p-6f) - 0x1p-9f);
}

TEST_F(NoteEvents, ANoteOnAtFullLevelPassesStraightIntoDecay) {
    ChannelRecord& c = synth.channels[2];
    loadPreset(c, 0, kPlainPreset);  // envelope 0 attack rate 1.0, sustain 127/128
    noteOn(c, 0, 60, 100);
    render(2);  // 1.0, then 2.0 clamped: decaying
    EXPECT_EQ(c.envelopes[0].level[0], 1.0f);
    noteOn(c, 0, 62, 100);
    // noteOn clears decaying even at full level. The next sample's attack clamps at 1.0 and sets
    // it again, and decay then removes 2^-16 per sample.
    EXPECT_EQ(c.envelopes[0].decaying[0], 0.0f);
    render(1);
    EXPECT_EQ(c.envelopes[0].level[0], 1.0f);
    EXPECT_NE(asBits(c.envelopes[0].decaying)[0], 0);
    render(1);
    EXPECT_EQ(c.envelopes[0].level[0], 1.0f - 0x1p-16f);
}

TEST_F(NoteEvents, NoteOffOnASilentLaneKeepsItSilent) {
    ChannelRecord& c = synth.channels[3];
    loadPreset(c, 1, kBrightPreset);
    noteOff(c, 1);
    render(100);
    // Release from a level of 0 is clamped at 0, so the lane's envelopes and its sends stay
    // silent.
    for (const EnvelopeState& e : c.envelopes) EXPECT_EQ(e.level[1], 0.0f);
    for (const SendSlot& s : synth.sends) {
        EXPECT_EQ(s.right[1], 0.0f);
        EXPECT_EQ(s.left[1], 0.0f);
    }
}

TEST_F(NoteEvents, ALaneWithoutAPresetIgnoresThem) {
    ChannelRecord& c = synth.channels[1];
    loadPreset(c, 0, kBrightPreset);
    noteOn(c, 0, 60, 100);
    render(5);
    const std::vector<uint8_t> before = recordBytes(c);
    noteOn(c, 2, 60, 100);
    noteOff(c, 2);
    // Lane 2 has no preset, so events on it must leave every byte of the record unchanged.
    EXPECT_EQ(recordBytes(c), before);
}

}  // namespace
