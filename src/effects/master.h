#pragma once
// Chorus, echo and reverberation, and the master output. Each works on the
// send slots the channels and the vocoder have filled for this sample.
#include <cstdint>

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
// come from the song.
void setUpChorus(Chorus& chorus);
void setUpEcho(Echo& echo);
void setUpReverb(Reverb& reverb, const SongView& song);

// Adds each slot's four right elements pairwise and the four left ones the
// same way: afterwards the right Quad of every slot holds R, L, R, L.
void foldSends(SendSlots& sends);
void renderChorus(Chorus& chorus, SendSlots& sends);
void renderEcho(Echo& echo, SendSlots& sends);
void renderReverb(Reverb& reverb, SendSlots& sends);
// The main slot scaled by 2,000 x the master level, clamped, rounded to
// 16 bits: one stereo frame, low 16 bits left, high 16 bits right.
uint32_t packOutput(const SendSlots& sends, float masterLevel);
