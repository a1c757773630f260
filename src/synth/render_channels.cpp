#include "synth/send_slots.h"

SendSlot gSendSlots[5];

void renderChannels() {}
