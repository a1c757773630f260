#pragma once
// The two audio buffers the device plays in turn, their headers and the
// wave format. All static: the buffers start as zero memory and are never
// cleared by the player.
#include <cstdint>

#include "platform/platform.h"
#include "player/player_context.h"

extern uint32_t gAudioBufferA[kBufferFrames];
extern uint32_t gAudioBufferB[kBufferFrames];
extern WaveHeader gWaveHeaderA;
extern WaveHeader gWaveHeaderB;

// 44,100 Hz, 16-bit, two-channel PCM.
extern const WaveFormat kWaveFormat;
