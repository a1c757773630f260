#pragma once
#include "song/format.h"
#include "synth/quad.h"

// Slot 0 main mix, 1 chorus send, 2 reverberation send, 3 echo send,
// 4 chorus-into-echo send. Right Quad first: it is played on the right.
struct SendSlot {
    Quad right;
    Quad left;
};

enum SendIndex : uint32_t { kSendMain = 0, kSendChorus = 1, kSendReverb = 2, kSendEcho = 3, kSendChorusEcho = 4 };

using SendSlots = SendSlot[kSendCount];
