/*
 * Drives the master section one frame at a time: send slots are folded, passed through chorus,
 * echo and reverb, then scaled by the master level and packed into one 32-bit stereo frame.
 * Instead of the synth, masterFrame lets a callback write straight into zeroed send slots, so a
 * test can inject a single impulse and watch what the effects' delay lines give back. firstSound
 * then reports the frame at which one side first becomes nonzero. Every test starts on the
 * fixture's silent-song engine, and state carries from frame to frame only through the effects.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/master.h"
#include "engine_fixture.h"

namespace {

using MasterSection = SilentSongEngine;

// Gain 10,000: an impulse of 1 in a send slot, small enough to pass the
// resonators' clamp at 1,024, is heard at 16-bit resolution.
constexpr float kLoudMasterLevel = 5.0f;

// One frame of the master section, the sources replaced by `fill`, which
// writes into the send slots before they are folded.
uint32_t masterFrame(Engine& e, const std::function<void()>& fill) {
    // Zeroing first means only what fill writes is folded. Without it, the previous frame's slots
    // would be fed in again.
    SendSlots& sends = e.synth.sends;
    zeroFill(sends, sizeof sends);
    fill();
    foldSends(sends);
    renderChorus(e.effects.chorus, sends);
    renderEcho(e.effects.echo, sends);
    renderReverb(e.effects.reverb, sends);
    return packOutput(sends, masterLevel(e.synth));
}

// Frames after a single impulse of `size` on one side of send slot `slot`.
std::vector<uint32_t> impulseResponse(Engine& e, int slot, bool right, float size, int frames) {
    // The impulse goes in only at frame 0, in element 0 of the chosen side. Everything heard later
    // comes from the effects' own memory.
    SendSlots& sends = e.synth.sends;
    std::vector<uint32_t> out;
    for (int i = 0; i < frames; ++i) {
        out.push_back(masterFrame(e, [&] {
            if (i == 0) (right ? sends[slot].right : sends[slot].left)[0] = size;
        }));
    }
    return out;
}

// Returns the index of the first frame whose chosen side is nonzero, or -1 if that side stays
// silent.
int firstSound(const std::vector<uint32_t>& frames, int16_t (*side)(uint32_t)) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (side(frames[i]) != 0) return static_cast<int>(i);
    return -1;
}

// 32767.6 rounds to 32768 and clamps to 32767. The cases 0.5→0, 1.5→2, 2.5→2 and -2.5→-2 show
// rounding half to even, and -0.5 packs as 0.
TEST_F(MasterSection, PackOutputScalesClampsAndRoundsToEven) {
    struct Case {
        float right, left;
        int16_t expectedRight, expectedLeft;
    };
    const Case cases[] = {
        {32767.6f, -40000.0f, 32767, -32768},
        {1e9f, -1e9f, 32767, -32768},
        {0.5f, 1.5f, 0, 2},
        {2.5f, -2.5f, 2, -2},
        {-0.5f, 0.0f, 0, 0},
        {-1.0f, 1.0f, -1, 1},
    };
    setMasterLevel(engine, kUnityMasterLevel);
    for (const Case& c : cases) {
        // Elements 2 and 3 of the main slot are never heard.
        sends[0].right = Quad{c.right, c.left, 12345.0f, -12345.0f};
        // packOutput reads the main slot's right quad: element 0 becomes the right sample and
        // element 1 the left.
        const uint32_t frame = packOutput(sends, masterLevel(engine.synth));
        EXPECT_EQ(rightSample(frame), c.expectedRight) << c.right;
        EXPECT_EQ(leftSample(frame), c.expectedLeft) << c.left;
    }
}

TEST_F(MasterSection, FrameBytesAreLeftThenRightLittleEndian) {
    setMasterLevel(engine, kUnityMasterLevel);
    sends[0].right = Quad{-1.0f, 1.0f, 0, 0};
    const uint32_t frame = packOutput(sends, masterLevel(engine.synth));
    // The left value 1 sits in the low 16 bits and the right -1 in the high 16 bits as 0xFFFF. The
    // memcmp checks the in-memory order 01 00 FF FF.
    EXPECT_EQ(frame, 0xFFFF0001u);
    const uint8_t expected[4] = {0x01, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(&frame, expected, 4), 0);
}

TEST_F(MasterSection, FoldSumsLanesInPairsAndRepeatsBothSides) {
    // Summed left to right, 1e8 + 1 would lose the 1.
    sends[2].right = Quad{1e8f, 1.0f, -1e8f, 1.0f};
    sends[2].left = Quad{1.0f, 2.0f, 3.0f, 4.0f};
    foldSends(sends);
    // The right lanes total 2 and the left lanes total 10. Pairing element 0 with 2 lets the 1e8s
    // cancel before the ones are added. The right total is repeated in elements 0 and 2, the left
    // total in 1 and 3.
    const Quad folded = sends[2].right;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(folded[k], k % 2 == 0 ? 2.0f : 10.0f) << k;
}

TEST_F(MasterSection, SilenceAtRestGivesZeroFrames) {
    // A level far above unity makes any residue at rest audible.
    setMasterLevel(engine, 1.0f);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(renderSample(engine), 0u) << "frame " << i;
}

TEST_F(MasterSection, EchoAnswersOnTheOtherSideEveryHalfSecondAtHalfTheSize) {
    setMasterLevel(engine, kLoudMasterLevel);
    // Level 5 gives a gain of 10,000. An echo at half the size is then 5,000 on the left at frame
    // 22,050 and 2,500 back on the right at frame 44,100.
    const std::vector<uint32_t> frames = impulseResponse(engine, 3, true, 1.0f, 44101);
    EXPECT_EQ(firstSound(frames, leftSample), 22050);
    EXPECT_EQ(firstSound(frames, rightSample), 44100);
    EXPECT_NEAR(leftSample(frames[22050]), 5000, 100);
    EXPECT_NEAR(rightSample(frames[44100]), 2500, 100);
}

TEST_F(MasterSection, ReverberationReturnsFirstAfterTheShortestWrappedDelay) {
    struct Case {
        bool right;
        int first;
    };
    for (const Case& c : {Case{true, 148}, Case{false, 28}}) {
        SetUp();  // each case starts with empty delay lines
        setMasterLevel(engine, kLoudMasterLevel);
        const std::vector<uint32_t> frames = impulseResponse(engine, 2, c.right, 1.0f, 5000);
        // Both first frames, 148 on the right and 28 on the left, appear as unit 0's last two
        // heard delays in the table below.
        EXPECT_EQ(firstSound(frames, c.right ? rightSample : leftSample), c.first);
        EXPECT_EQ(firstSound(frames, c.right ? leftSample : rightSample), -1) << "heard on the other side";
    }
}

TEST_F(MasterSection, ChorusDelaysTheRightSideWithinItsSwing) {
    setMasterLevel(engine, kLoudMasterLevel);
    // The chorus is heard only on the right, first between frames 838 and 926.
    const std::vector<uint32_t> frames = impulseResponse(engine, 1, true, 1.0f, 1000);
    const int first = firstSound(frames, rightSample);
    EXPECT_GE(first, 838);
    EXPECT_LE(first, 926);
    EXPECT_EQ(firstSound(frames, leftSample), -1);
}

TEST_F(MasterSection, MasterLevelZeroSilencesWhileTheEffectsRunOn) {
    setMasterLevel(engine, 0.0f);
    const std::vector<uint32_t> muted = impulseResponse(engine, 3, true, 1.0f, 22000);
    EXPECT_EQ(firstSound(muted, leftSample), -1);
    EXPECT_EQ(firstSound(muted, rightSample), -1);
    setMasterLevel(engine, kLoudMasterLevel);
    std::vector<uint32_t> raised;
    for (int i = 0; i < 51; ++i) raised.push_back(masterFrame(engine, [] {}));
    // The echo of the muted impulse is due at frame 22,050. After 22,000 muted frames it is heard
    // at frame 50 of the raised stretch, so the echo ran on while muted.
    EXPECT_EQ(firstSound(raised, leftSample), 50);
}

TEST_F(MasterSection, ReverbUnitsTakeTheirSettingsFromThePrimes) {
    // Heard delay of each comb: 60 n samples on a ring of 4,096 rows.
    const int heard[6][4] = {{3524, 3764, 148, 28},     {748, 868, 1588, 1228},   {1828, 2188, 2548, 2668},
                             {3388, 3268, 3628, 3748},  {372, 1092, 1452, 1332},  {1692, 2052, 2772, 2172}};
    for (int u = 0; u < 6; ++u) {
        ReverbUnit& unit = engine.effects.reverb.units[u];
        for (int k = 0; k < 4; ++k) {
            // n is the comb's delay in units of 60 samples, which sets both the checked delay and
            // the gain exponent.
            const double n = unit.delayTimes[k] / 60.0;
            EXPECT_EQ(unit.delayTimes[k], static_cast<float>(60.0 * kReverbPrimes[4 * u + k]));
            // g is the float nearest 0.99999, raised in double and rounded once.
            EXPECT_NEAR(unit.feedbackGains[k], std::pow(static_cast<double>(0.99999f), n), 6e-8);
        }
        // One row of ones is followed only by zero rows, so a tap reads exactly 1 only at the step
        // where its delay reaches that row. Delays longer than the 4,096-row ring come back
        // wrapped, which is why the heard step differs from 60n.
        writeDelayRow(unit.line, splat(1.0f));
        int found[4] = {-1, -1, -1, -1};
        for (int s = 1; s <= 4096; ++s) {
            const Quad taps = readDelayTaps(unit.line, unit.delayTimes);
            for (int k = 0; k < 4; ++k)
                if (taps[k] == 1.0f) found[k] = s;
            writeDelayRow(unit.line, Quad{});
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(found[k], heard[u][k]) << "unit " << u << " element " << k;
    }
}

}  // namespace
