#include "synth/channel_record.h"

void noteOn(ChannelRecord&, uint32_t, uint32_t, uint32_t) {}
void noteOff(ChannelRecord&, uint32_t) {}
