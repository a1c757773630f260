#include "effects/master.h"

#include "song/zero_fill.h"

namespace {

constexpr float kChorusDepth = 0.000048828126f;  // 0.05 at the LFO's full swing of 1,024
constexpr float kChorusDelay = 882.0f;
constexpr float kEchoDelay = 22050.0f;
constexpr float kEchoFeedback = 0.5f;
constexpr float kEchoToReverb = 0.02f;
constexpr float kMasterScale = 2000.0f;
// The decay per sample is the float nearest 0.99999, raised to the power of
// the line's prime in double: repeated float products would drift.
constexpr double kReverbDecay = static_cast<float>(0.99999);

void setUpLine(DelayLine& line, uint8_t* storage, uint32_t bytes) {
    zeroFill(storage, bytes);
    line.base = storage;
    line.byteMask = bytes - 1;
    line.writeOffset = 0;
}

Quad pickLanes(Quad q, QuadBits order) { return __builtin_shuffle(q, order); }

}  // namespace

void setUpChorus(Chorus& chorus) {
    setUpLine(chorus.line, chorus.storage, kChorusBytes);
    zeroFill(&chorus.lfo, sizeof chorus.lfo);
    chorus.lfo.real1[0] = 1024.0f;
    chorus.lfo.sinCoef[0] = 0.000166696f;
    chorus.lfo.cosCoef[0] = 1.0f;
}

void setUpEcho(Echo& echo) {
    setUpLine(echo.line, echo.storage, kEchoBytes);
    zeroFill(&echo.filter, sizeof echo.filter);
    echo.filter.sinCoef = splat(0.03720435f);
    echo.filter.cosCoef = splat(0.005472298f);
}

void setUpReverb(Reverb& reverb, const SongView& song) {
    zeroFill(reverb.units, sizeof reverb.units);
    const uint8_t* primes = songBytes(song, kRVPR);
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        ReverbUnit& unit = reverb.units[u];
        setUpLine(unit.line, reverb.storage[u], kReverbBytes);
        for (int k = 0; k < 4; ++k) {
            unit.highpassSmoother.coefficient[k] = 0.044f;
            unit.lowpassSmoother.coefficient[k] = 0.8f;
            const uint32_t n = primes[4 * u + k];
            double gain = 1.0;
            for (uint32_t i = 0; i < n; ++i) gain *= kReverbDecay;
            unit.feedbackGains[k] = static_cast<float>(gain);
            unit.delayTimes[k] = static_cast<float>(n * 60.0);
        }
    }
}

void foldSends(SendSlots& sends) {
    // (r0 + r2) + (r1 + r3) and the same for the left, both at once: the
    // pairs are {r0+r2, r1+r3, l0+l2, l1+l3}, and adding them crosswise
    // leaves R, L, R, L in the right Quad. The effects below rely on that
    // order: elements 0 and 2 are the right side, 1 and 3 the left.
    for (SendSlot& slot : sends) {
        const Quad low = __builtin_shuffle(slot.right, slot.left, QuadBits{0, 1, 4, 5});
        const Quad high = __builtin_shuffle(slot.right, slot.left, QuadBits{2, 3, 6, 7});
        const Quad pairs = low + high;
        slot.right = pickLanes(pairs, QuadBits{0, 2, 0, 2}) + pickLanes(pairs, QuadBits{1, 3, 1, 3});
    }
}

void renderChorus(Chorus& chorus, SendSlots& sends) {
    stepResonator(chorus.lfo, Quad{});
    const float m = kChorusDepth * chorus.lfo.real1[0];
    const float later = kChorusDelay * (1.0f + m);
    const float earlier = kChorusDelay * (1.0f - m);
    const Quad taps = readDelayTaps(chorus.line, Quad{later, earlier, later, earlier});
    sends[kSendMain].right += pickLanes(taps, QuadBits{0, 1, 0, 1});
    sends[kSendEcho].right += pickLanes(taps, QuadBits{2, 3, 2, 3});
    const Quad fed = __builtin_shuffle(sends[kSendChorus].right, sends[kSendChorusEcho].right, QuadBits{0, 1, 4, 5});
    writeDelayRow(chorus.line, fed);
}

void renderEcho(Echo& echo, SendSlots& sends) {
    const Quad taps = readDelayTaps(echo.line, splat(kEchoDelay));
    const Quad repeat = stepResonator(echo.filter, kEchoFeedback * taps).first;
    sends[kSendMain].right += repeat;
    sends[kSendReverb].right += kEchoToReverb * repeat;
    // Written with the sides exchanged, so every repeat comes from the other side.
    const Quad loop = repeat + sends[kSendEcho].right;
    writeDelayRow(echo.line, pickLanes(loop, QuadBits{1, 0, 3, 2}));
}

void renderReverb(Reverb& reverb, SendSlots& sends) {
    Quad sum = Quad{};
    for (ReverbUnit& unit : reverb.units) {
        const Quad fed = readDelayTaps(unit.line, unit.delayTimes) * unit.feedbackGains;
        const Quad highPassed = smooth(unit.highpassSmoother, fed).second;
        const Quad comb = smooth(unit.lowpassSmoother, highPassed).first;
        sum = sum + comb;
        writeDelayRow(unit.line, comb + sends[kSendReverb].right);
    }
    // Elements 0 and 2 return to the right, 1 and 3 to the left.
    sends[kSendMain].right += sum + pickLanes(sum, QuadBits{2, 3, 0, 1});
}

uint32_t packOutput(const SendSlots& sends, float masterLevel) {
    const float gain = kMasterScale * masterLevel;
    const Quad scaled = sends[kSendMain].right * gain;
    const Quad clamped = quadMax(quadMin(scaled, splat(32767.0f)), splat(-32768.0f));
    const QuadBits rounded = reinterpret_cast<QuadBits>(_mm_cvtps_epi32(reinterpret_cast<__m128>(clamped)));
    const uint32_t right = static_cast<uint32_t>(rounded[0]);
    const uint32_t left = static_cast<uint32_t>(rounded[1]);
    return (right << 16) | (left & 0xFFFFu);
}
