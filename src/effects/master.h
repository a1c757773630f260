#pragma once
// Chorus, echo and reverberation, and the master output. Each works on the
// send slots the channels and the vocoder have filled for this sample.
#include <cstdint>

#include <emmintrin.h>

#include "effects/delay_line.h"
#include "song/song_view.h"
#include "synth/kernels.h"
#include "synth/send_slots.h"

constexpr uint32_t kChorusBytes = 128 * 1024;
constexpr uint32_t kEchoBytes = 512 * 1024;
constexpr uint32_t kReverbBytes = 64 * 1024;

struct Chorus {
    DelayLine line;
    ResonatorState lfo;
    alignas(16) uint8_t storage[kChorusBytes];
};

struct Echo {
    DelayLine line;
    ResonatorState filter;
    alignas(16) uint8_t storage[kEchoBytes];
};

struct ReverbUnit {
    Quad feedbackGains;
    Quad delayTimes;
    DelayLine line;
    SmootherState highpassSmoother;
    SmootherState lowpassSmoother;
};

struct Reverb {
    ReverbUnit units[kReverbUnits];
    alignas(16) uint8_t storage[kReverbUnits][kReverbBytes];
};

// Sets up chorus, echo and reverberation; the reverberation's line lengths
// come from the song. The lines' storage must be zero already, as a fresh or
// cleared engine's is: setting up does not touch it.
void setUpChorus(Chorus& chorus);
void setUpEcho(Echo& echo);
void setUpReverb(Reverb& reverb, const SongView& song);

void renderChorus(Chorus& chorus, SendSlots& sends);
void renderEcho(Echo& echo, SendSlots& sends);
void renderReverb(Reverb& reverb, SendSlots& sends);

// How the chorus and the echo reach their lines: through the calls (the
// four-wide path) or inline (the wide paths).
// `taps<kDistinct>` reads delays that repeat every kDistinct elements.
struct CalledDelayLines {
    template <int kDistinct>
    static Quad taps(const DelayLine& line, Quad delays) { return readDelayTaps(line, delays); }
    static void write(DelayLine& line, Quad row) { writeDelayRow(line, row); }
};
struct InlineDelayLines {
    template <int kDistinct>
    static Quad taps(const DelayLine& line, Quad delays) { return repeatingDelayTaps<kDistinct>(line, delays); }
    static void write(DelayLine& line, Quad row) { pushDelayRow(line, row); }
};

template <int A, int B, int C, int D>
inline Quad pickLanes(Quad q) {
    return __builtin_shufflevector(q, q, A, B, C, D);
}

// The bodies of renderChorus and renderEcho.
template <class Lines>
inline void chorusSample(Chorus& chorus, SendSlots& sends) {
    constexpr float kChorusDepth = 0.000048828126f;  // 0.05 at the LFO's full swing of 1,024
    constexpr float kChorusDelay = 882.0f;
    stepResonator(chorus.lfo, Quad{});
    const float m = kChorusDepth * chorus.lfo.real1[0];
    const float later = kChorusDelay * (1.0f + m);
    const float earlier = kChorusDelay * (1.0f - m);
    const Quad taps = Lines::template taps<2>(chorus.line, Quad{later, earlier, later, earlier});
    sends[kSendMain].right += pickLanes<0, 1, 0, 1>(taps);
    sends[kSendEcho].right += pickLanes<2, 3, 2, 3>(taps);
    const Quad fed = __builtin_shufflevector(sends[kSendChorus].right, sends[kSendChorusEcho].right, 0, 1, 4, 5);
    Lines::write(chorus.line, fed);
}

template <class Lines>
inline void echoSample(Echo& echo, SendSlots& sends) {
    constexpr float kEchoDelay = 22050.0f;
    constexpr float kEchoFeedback = 0.5f;
    constexpr float kEchoToReverb = 0.02f;
    const Quad taps = Lines::template taps<1>(echo.line, splat(kEchoDelay));
    const Quad repeat = stepResonator(echo.filter, kEchoFeedback * taps).first;
    sends[kSendMain].right += repeat;
    sends[kSendReverb].right += kEchoToReverb * repeat;
    // Written with the sides exchanged, so every repeat comes from the other side.
    const Quad loop = repeat + sends[kSendEcho].right;
    Lines::write(echo.line, pickLanes<1, 0, 3, 2>(loop));
}

// The two small stages of every sample are inline, so that the engine's
// sample loop makes no call for them.

// Adds each slot's four right elements pairwise and the four left ones the
// same way: afterwards the right Quad of every slot holds R, L, R, L.
inline void foldSends(SendSlots& sends) {
    // (r0 + r2) + (r1 + r3) and the same for the left, both at once: the
    // pairs are {r0+r2, r1+r3, l0+l2, l1+l3}, and adding them crosswise
    // leaves R, L, R, L in the right Quad. The effects below rely on that
    // order: elements 0 and 2 are the right side, 1 and 3 the left.
    for (SendSlot& slot : sends) {
        const Quad low = __builtin_shufflevector(slot.right, slot.left, 0, 1, 4, 5);
        const Quad high = __builtin_shufflevector(slot.right, slot.left, 2, 3, 6, 7);
        const Quad pairs = low + high;
        slot.right = pickLanes<0, 2, 0, 2>(pairs) + pickLanes<1, 3, 1, 3>(pairs);
    }
}

// The main slot scaled by 2,000 x the master level, clamped, rounded to
// 16 bits: one stereo frame, low 16 bits left, high 16 bits right.
inline uint32_t packOutput(const SendSlots& sends, float masterLevel) {
    constexpr float kMasterScale = 2000.0f;
    const float gain = kMasterScale * masterLevel;
    const Quad scaled = sends[kSendMain].right * gain;
    const Quad clamped = quadMax(quadMin(scaled, splat(32767.0f)), splat(-32768.0f));
    const QuadBits rounded = roundToInts(clamped);
    const uint32_t right = static_cast<uint32_t>(rounded[0]);
    const uint32_t left = static_cast<uint32_t>(rounded[1]);
    return (right << 16) | (left & 0xFFFFu);
}

