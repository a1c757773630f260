#include "player/audio_buffers.h"

alignas(16) uint32_t gAudioBufferA[kBufferFrames];
alignas(16) uint32_t gAudioBufferB[kBufferFrames];
WaveHeader gWaveHeaderA;
WaveHeader gWaveHeaderB;

const WaveFormat kWaveFormat = {
    1,           // PCM
    2,           // channels
    kSampleRate,
    kSampleRate * 4,
    4,           // bytes per frame
    16,          // bits per sample
    0,
};
