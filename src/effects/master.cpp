#include "effects/master.h"

#include "effects/vocoder.h"
#include "player/player_context.h"
#include "song/song_view.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

DelayLine gChorusDelay;
ResonatorState gChorusLfo;
DelayLine gEchoDelay;
ResonatorState gEchoFilter;
ReverbUnit gReverbUnits[6];

namespace {

constexpr uint32_t kChorusBytes = 128 * 1024;
constexpr uint32_t kEchoBytes = 512 * 1024;
constexpr uint32_t kReverbBytes = 64 * 1024;

alignas(16) uint8_t gChorusStorage[kChorusBytes];
alignas(16) uint8_t gEchoStorage[kEchoBytes];
alignas(16) uint8_t gReverbStorage[6][kReverbBytes];

constexpr float kChorusDepth = 0.000048828126f;  // 0.05 at the LFO's full swing of 1,024
constexpr float kChorusDelay = 882.0f;
constexpr float kEchoDelay = 22050.0f;
constexpr float kEchoFeedback = 0.5f;
constexpr float kEchoToReverb = 0.02f;
constexpr float kMasterScale = 2000.0f;
constexpr double kReverbDecay = static_cast<float>(0.99999);

void setUpLine(DelayLine& line, uint8_t* storage, uint32_t bytes) {
    zeroFill(storage, bytes);
    line.base = storage;
    line.byteMask = bytes - 1;
    line.writeOffset = 0;
}

template <int A, int B, int C, int D>
Quad pickLanes(Quad q) {
    return __builtin_shufflevector(q, q, A, B, C, D);
}

}  // namespace

void setUpEffects() {
    setUpLine(gChorusDelay, gChorusStorage, kChorusBytes);
    zeroFill(&gChorusLfo, sizeof gChorusLfo);
    gChorusLfo.real1[0] = 1024.0f;
    gChorusLfo.sinCoef[0] = 0.000166696f;
    gChorusLfo.cosCoef[0] = 1.0f;

    setUpLine(gEchoDelay, gEchoStorage, kEchoBytes);
    zeroFill(&gEchoFilter, sizeof gEchoFilter);
    gEchoFilter.sinCoef = splat(0.03720435f);
    gEchoFilter.cosCoef = splat(0.005472298f);

    zeroFill(gReverbUnits, sizeof gReverbUnits);
    const uint8_t* primes = songBytes(kRVPR);
    for (int u = 0; u < 6; ++u) {
        ReverbUnit& unit = gReverbUnits[u];
        setUpLine(unit.line, gReverbStorage[u], kReverbBytes);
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

void foldSends() {
    // (r0 + r2) + (r1 + r3) and the same for the left, both at once.
    for (SendSlot& slot : gSendSlots) {
        const Quad low = __builtin_shufflevector(slot.right, slot.left, 0, 1, 4, 5);
        const Quad high = __builtin_shufflevector(slot.right, slot.left, 2, 3, 6, 7);
        const Quad pairs = low + high;
        slot.right = pickLanes<0, 2, 0, 2>(pairs) + pickLanes<1, 3, 1, 3>(pairs);
    }
}

void renderChorus() {
    stepResonator(gChorusLfo, Quad{});
    const float m = kChorusDepth * gChorusLfo.real1[0];
    const float later = kChorusDelay * (1.0f + m);
    const float earlier = kChorusDelay * (1.0f - m);
    const Quad taps = readDelayTaps(gChorusDelay, Quad{later, earlier, later, earlier});
    gSendSlots[0].right += pickLanes<0, 1, 0, 1>(taps);
    gSendSlots[3].right += pickLanes<2, 3, 2, 3>(taps);
    const Quad sends = __builtin_shufflevector(gSendSlots[1].right, gSendSlots[4].right, 0, 1, 4, 5);
    writeDelayRow(gChorusDelay, sends);
}

void renderEcho() {
    const Quad taps = readDelayTaps(gEchoDelay, splat(kEchoDelay));
    const Quad echo = stepResonator(gEchoFilter, kEchoFeedback * taps).first;
    gSendSlots[0].right += echo;
    gSendSlots[2].right += kEchoToReverb * echo;
    // Written with the sides exchanged, so every repeat comes from the other side.
    const Quad loop = echo + gSendSlots[3].right;
    writeDelayRow(gEchoDelay, pickLanes<1, 0, 3, 2>(loop));
}

void renderReverb() {
    Quad sum = Quad{};
    for (ReverbUnit& unit : gReverbUnits) {
        const Quad fed = readDelayTaps(unit.line, unit.delayTimes) * unit.feedbackGains;
        const Quad highPassed = smooth(unit.highpassSmoother, fed).second;
        const Quad comb = smooth(unit.lowpassSmoother, highPassed).first;
        sum = sum + comb;
        writeDelayRow(unit.line, comb + gSendSlots[2].right);
    }
    // Elements 0 and 2 return to the right, 1 and 3 to the left.
    gSendSlots[0].right += sum + pickLanes<2, 3, 0, 1>(sum);
}

uint32_t packOutput() {
    const float gain = kMasterScale * gChannels[5].sendLevels[0][3];
    const Quad scaled = gSendSlots[0].right * gain;
    const Quad clamped = quadMax(quadMin(scaled, splat(32767.0f)), splat(-32768.0f));
    const QuadBits rounded = reinterpret_cast<QuadBits>(_mm_cvtps_epi32(reinterpret_cast<__m128>(clamped)));
    const uint32_t right = static_cast<uint32_t>(rounded[0]);
    const uint32_t left = static_cast<uint32_t>(rounded[1]);
    return (right << 16) | (left & 0xFFFFu);
}

uint32_t renderSample() {
    renderChannels();
    renderVocoder();
    foldSends();
    renderChorus();
    renderEcho();
    renderReverb();
    return packOutput();
}
