#pragma once
#include "song/format.h"
#include "synth/quad.h"

// One slot per send, in the order of Send (song/format.h). Right Quad first:
// it is played on the right.
struct SendSlot {
    Quad right;
    Quad left;
};

using SendSlots = SendSlot[kSendCount];

// Sources whose sends are silenced while everything else about them goes on:
// their events, envelopes and filters run as always (channel 0 still gives
// the vocoders their tone), only what they add into the send slots is left
// out. All clear, nothing is muted and the render takes its usual path.
struct SendMutes {
    uint32_t anyMuted;     // all bits set when any lane or bus below is muted
    QuadBits lanes[6];     // per channel, a lane mask of the muted lanes
    uint32_t buses[2];     // vocoder bus A, bus B: all bits set when muted
};
