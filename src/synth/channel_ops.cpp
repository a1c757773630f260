#include "synth/channel_record.h"

ChannelRecord gChannels[kChannelCount];
float gPresetValues[kPresetCount][kPresetParams];

void scaleBytes(uint32_t, const int8_t*, const int8_t*, float*) {}
void expandPresets() {}
void loadPreset(ChannelRecord&, uint32_t, uint32_t) {}
void setParam(ChannelRecord&, uint32_t, uint32_t, int32_t) {}
