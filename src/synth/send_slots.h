#pragma once
#include "synth/quad.h"

// Slot 0 main mix, 1 chorus send, 2 reverberation send, 3 echo send,
// 4 chorus-into-echo send. Right Quad first: it is played on the right.
struct SendSlot {
    Quad right;
    Quad left;
};

extern SendSlot gSendSlots[5];

// Clears the send slots and draws this sample's noise: the start of renderChannels.
void startChannelStage();
void renderChannels();
