#include "player/player_context.h"

PlayerContext gContext;

const WaveFormat kWaveFormat = {
    1,           // PCM
    2,           // channels
    kSampleRate,
    kSampleRate * 4,
    4,           // bytes per frame
    16,          // bits per sample
    0,
};
