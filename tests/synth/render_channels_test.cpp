/*
 * Checks renderChannels on the SynthTest fixture. Each test loads presets and starts notes on
 * chosen lanes of chosen channels, renders some samples, then compares send slots, filter,
 * oscillator and glide state with values worked out in the test. Each send slot holds a left and a
 * right Quad with one element per lane, so a lane with no preset must leave its element at exactly
 * zero. The last test replays a fixed event list over 4096 samples and hashes every send-slot byte
 * after each sample.
 */
#include <cmath>

#include "synth_fixture.h"

namespace {

using RenderChannels = SynthTest;

// True only when every send slot holds exactly 0 on both sides at element `lane`; the comparison
// is exact, so any residue counts as sound.
bool slotsSilentInLane(const Synth& synth, uint32_t lane) {
    for (const SendSlot& s : synth.sends)
        if (s.right[lane] != 0.0f || s.left[lane] != 0.0f) return false;
    return true;
}

TEST_F(RenderChannels, FirstSampleNoise) {
    renderChannels(synth);
    // The checks follow sample = state * 2^-31 - 0.5: state 2^23 gives 2^-8 - 0.5 = -0.49609375,
    // and the second sample's state 2^15 gives 2^-16 - 0.5.
    EXPECT_EQ(synth.noise.state, 1u << 23);
    EXPECT_EQ(synth.noise.sample, -0.49609375f);
    renderChannels(synth);
    EXPECT_EQ(synth.noise.sample, static_cast<float>((1u << 15) * 0x1p-31 - 0.5));
}

TEST_F(RenderChannels, LanesWithoutAPresetAddExactlyZero) {
    for (ChannelRecord& c : synth.channels) {
        loadPreset(c, 0, kBrightPreset);
        noteOn(c, 0, 64, 127);
    }
    synth.sends[2].left = splat(7.0f);  // cleared before every sample
    render(500);
    // Only lane 0 of each channel got a preset, so lanes 1 to 3 must add nothing while lane 0
    // sounds.
    for (uint32_t lane : {1u, 2u, 3u}) EXPECT_TRUE(slotsSilentInLane(synth, lane)) << lane;
    EXPECT_FALSE(slotsSilentInLane(synth, 0));
    EXPECT_NE(synth.sends[2].left[0], 7.0f);
}

TEST_F(RenderChannels, ZeroFilterGainsAddNothingWhileTheResonatorsRun) {
    ChannelRecord& c = synth.channels[0];
    loadPreset(c, 1, 0);
    noteOn(c, 1, 60, 127);
    render(400);
    EXPECT_TRUE(slotsSilentInLane(synth, 1));
    // The resonator state still moves in lane 1, so the silence comes from the zero gains and not
    // from idle filters.
    EXPECT_NE(c.filters[0].resonator.real2[1], 0.0f);
    EXPECT_NE(c.filters[1].resonator.imag2[1], 0.0f);
}

TEST_F(RenderChannels, PanLawSplitsEverySend) {
    ChannelRecord& c = synth.channels[3];
    loadPreset(c, 2, kBrightPreset);
    setParam(c, 2, 0, -16);  // pan -0.125: towards the right
    noteOn(c, 2, 57, 90);
    render(200);
    // The voice is rebuilt as the renderer forms it: two filter outputs weighted by their envelope
    // levels, times the velocity gain.
    const Quad voice =
        (c.filters[0].output * c.envelopes[0].level + c.filters[1].output * c.envelopes[1].level) * c.velocityGain;
    const float v = voice[2];
    ASSERT_NE(v, 0.0f);
    for (uint32_t s = 0; s < 5; ++s) {
        // With pan -0.125 the right side gets 1 - pan = 1.125 and the left 1 + pan = 0.875, times
        // the slot's send level for lane 2; the comparison is exact.
        EXPECT_EQ(synth.sends[s].right[2], 1.125f * v * c.sendLevels[s][2]) << s;
        EXPECT_EQ(synth.sends[s].left[2], 0.875f * v * c.sendLevels[s][2]) << s;
    }
}

TEST_F(RenderChannels, PlainVoiceAt440Hz) {
    ChannelRecord& c = synth.channels[5];
    loadPreset(c, 0, kPlainPreset);  // cutoff 0, resonance -0.5, no modulation, glide 127/256
    noteOn(c, 0, 69, 127);
    render(1);
    EXPECT_EQ(c.oscillators[0].state.increment[0], 0.009977324f);
    const float angle = 0.06268938f;
    const float radius = binomialPower(splat(-0.5f), splat(angle))[0];
    EXPECT_NEAR(radius, 0.958068f, 1e-6f);
    const QuadPair sc = sinCos(splat(angle));
    // The resonator coefficients are the sine and cosine of the angle, each scaled by the radius.
    EXPECT_EQ(c.filters[0].resonator.sinCoef[0], sc.first[0] * radius);
    EXPECT_EQ(c.filters[0].resonator.cosCoef[0], sc.second[0] * radius);
    // A note a fifth up glides there from A4 with coefficient (127/256)^2.
    noteOn(c, 0, 76, 127);
    render(1);
    const float coefficient = (127.0f / 256) * (127.0f / 256);
    EXPECT_NEAR(coefficient, 0.246f, 1e-3f);
    // 76 - 69 = 7 notes, and one sample moves the glide value to 7 * 0.2461, about 1.72; after 100
    // more samples it sits at 7.
    EXPECT_EQ(c.pitchGlide.value[0], 7.0f * coefficient);
    render(100);
    EXPECT_FLOAT_EQ(c.pitchGlide.value[0], 7.0f);
}

// FNV-1a over the ten send-slot Quads of every sample.
struct SlotHash {
    uint64_t value = 1469598103934665603ull;
    void add(const Synth& synth) {
        // Hashes the raw bytes of the whole sends array, so float bit patterns count: 0.0 and -0.0
        // give different hashes.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(synth.sends);
        for (size_t i = 0; i < sizeof synth.sends; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
};

// A few thousand samples of several instruments with note, parameter and
// preset events between samples. Any change in the arithmetic of the
// channels changes this hash; change the recorded value only on purpose.
TEST_F(RenderChannels, FixtureRenderIsUnchanged) {
    // Field a is the preset index, the note or the parameter index; b is the velocity or the
    // parameter value.
    struct Event {
        uint32_t sample, channel, lane;
        enum { kPreset, kOn, kOff, kParam } kind;
        uint32_t a;
        int32_t b;
    };
    const Event events[] = {
        {0, 0, 0, Event::kPreset, 0, 0},           {0, 0, 0, Event::kOn, 60, 127},
        {0, 1, 0, Event::kPreset, kBrightPreset, 0}, {0, 1, 1, Event::kPreset, kBrightPreset, 0},
        {0, 3, 2, Event::kPreset, 14, 0},          {0, 5, 3, Event::kParam, 1, 32},
        {0, 1, 0, Event::kOn, 57, 100},            {0, 1, 1, Event::kOn, 64, 127},
        {0, 3, 2, Event::kOn, 69, 90},             {700, 4, 1, Event::kPreset, kPlainPreset, 0},
        {700, 4, 1, Event::kOn, 45, 110},          {1500, 1, 0, Event::kOff, 0, 0},
        {1500, 1, 1, Event::kParam, 0, 40},        {2200, 1, 0, Event::kOn, 62, 70},
        {2500, 4, 1, Event::kOff, 0, 0},           {3000, 3, 2, Event::kOff, 0, 0},
        {3000, 1, 1, Event::kPreset, kBrightPreset, 0}, {3300, 1, 1, Event::kParam, 8, -60},
    };
    SlotHash hash;
    const Event* next = events;
    const Event* end = events + sizeof events / sizeof events[0];
    float peak = 0.0f;
    for (uint32_t sample = 0; sample < 4096; ++sample) {
        // Events must be sorted by sample: one listed earlier than the current sample stops the
        // loop, and no later event would ever fire.
        for (; next != end && next->sample == sample; ++next) {
            ChannelRecord& c = synth.channels[next->channel];
            switch (next->kind) {
            case Event::kPreset: loadPreset(c, next->lane, next->a); break;
            case Event::kOn: noteOn(c, next->lane, next->a, static_cast<uint32_t>(next->b)); break;
            case Event::kOff: noteOff(c, next->lane); break;
            case Event::kParam: setParam(c, next->lane, next->a, next->b); break;
            }
        }
        renderChannels(synth);
        hash.add(synth);
        // The peak over lane elements of sends[0].right shows the mix neither stays silent nor
        // runs away.
        for (int k = 0; k < 4; ++k) peak = std::fmax(peak, std::fabs(synth.sends[0].right[k]));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 10.0f);
    EXPECT_EQ(hash.value, 15502779842756432857ull);
}

}  // namespace
