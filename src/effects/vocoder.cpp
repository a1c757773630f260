#include "effects/vocoder.h"

VocoderShared gVocoderShared;
VocoderBus gVocoderBusA;
VocoderBus gVocoderBusB;

void setUpVocoderBus(const int8_t*, VocoderBus&) {}
void renderVocoder() {}
