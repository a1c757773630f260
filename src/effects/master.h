#pragma once
#include <cstdint>

#include "effects/delay_line.h"
#include "synth/kernels.h"

struct ReverbUnit {
    Quad feedbackGains;
    Quad delayTimes;
    DelayLine line;
    SmootherState highpassSmoother;
    SmootherState lowpassSmoother;
};

extern DelayLine gChorusDelay;
extern ResonatorState gChorusLfo;
extern DelayLine gEchoDelay;
extern ResonatorState gEchoFilter;
extern ReverbUnit gReverbUnits[6];

// The effect part of initSynth: chorus, echo and reverberation.
void setUpEffects();
void foldSends();
void renderChorus();
void renderEcho();
void renderReverb();
uint32_t packOutput();
// One stereo frame: low 16 bits left, high 16 bits right.
uint32_t renderSample();
// The stages of renderSample after the channels and the vocoder.
uint32_t renderMasterSection();
