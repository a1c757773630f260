#include "effects/master.h"

DelayLine gChorusDelay;
ResonatorState gChorusLfo;
DelayLine gEchoDelay;
ResonatorState gEchoFilter;
ReverbUnit gReverbUnits[6];

void setUpEffects() {}
void foldSends() {}
void renderChorus() {}
void renderEcho() {}
void renderReverb() {}
uint32_t packOutput() { return 0; }
uint32_t renderSample() { return 0; }
