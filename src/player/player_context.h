#pragma once
#include <cstdint>

#include "synth/quad.h"

// The one record of run-time state that every routine of the player reaches.
// Handles and header pointers are opaque here: only the platform layer knows
// what they point at, so the engine never touches the operating system.
struct PlayerContext {
    Quad scratchQuads[2];
    uint32_t scratchWord;
    void* stdoutHandle;
    void* doneEvent;
    void* waveDevice;
    uint32_t* currentBuffer;  // stereo frames, one 32-bit word each
    uint32_t* nextBuffer;
    void* currentHeader;
    void* nextHeader;
    uint32_t songEnded;
    uint32_t samplesToNextEvent;
    uint32_t lastInterval;
    uint32_t noiseState;
    float noiseSample;
    uint32_t frameCount;
    uint32_t frameBytes;
    uint32_t consoleWidth;
    uint32_t consoleRows;
    float penX;
    float penY;
};

extern PlayerContext gContext;

// Sets length bytes from start to zero, one byte at a time.
void zeroFill(void* start, uint32_t length);

constexpr uint32_t kBufferFrames = 8816;
constexpr uint32_t kBufferBytes = kBufferFrames * 4;
constexpr uint32_t kSampleRate = 44100;
