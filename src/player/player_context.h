#pragma once
#include <cstdint>

#include "engine/engine.h"
#include "platform/platform.h"
#include "visual/picture.h"

// Everything the player holds while it runs: the one engine, the picture,
// the two audio buffers the device plays in turn with their headers, and
// the operating system's handles. Handles are opaque here: only the platform
// layer knows what they point at. The record is static, so all of it starts
// as zero memory and nothing is allocated.
struct PlayerContext {
    Engine engine;
    Picture picture;
    alignas(16) uint32_t audioBufferA[kBufferFrames];  // stereo frames, one 32-bit word each
    alignas(16) uint32_t audioBufferB[kBufferFrames];
    WaveHeader waveHeaderA;
    WaveHeader waveHeaderB;
    void* stdoutHandle;
    void* doneEvent;
    void* waveDevice;
    uint32_t* currentBuffer;
    uint32_t* nextBuffer;
    WaveHeader* currentHeader;
    WaveHeader* nextHeader;
    uint32_t scratchWord;
};

extern PlayerContext gContext;

// 44,100 Hz, 16-bit, two-channel PCM.
extern const WaveFormat kWaveFormat;
