#pragma once
#include <cstdint>

#include "synth/kernels.h"

constexpr uint32_t kChannelCount = 6;
constexpr uint32_t kPresetCount = 15;
constexpr uint32_t kPresetParams = 51;
constexpr uint32_t kLiveParams = 11;

struct OscillatorSlot {
    Quad ratio;
    Quad gain;
    OscillatorState state;
};

struct FilterSlot {
    ResonatorState resonator;
    Quad output;
    Quad cutoff;
    Quad resonance;
    Quad keyTrack;
    Quad envDepth;
    Quad lfoDepth;
    Quad highPassGain;
    Quad lowPassGain;
    Quad bandPassGain;
};

struct ChannelRecord {
    const float* presetRow[4];  // per lane, the row of PresetValues last loaded; null before
    Quad pitch;
    Quad velocityGain;
    OscillatorSlot oscillators[3];
    EnvelopeState envelopes[3];
    FilterSlot filters[2];
    SmootherState pitchGlide;
    OscillatorState lfo;
    EnvelopeState lfoEnvelope;
    // The eleven live parameters, preset parameters 0 to 10, addressed by
    // name or by index.
    union {
        struct {
            Quad pan;
            Quad sendLevels[5];
            Quad pitchOffset;
            Quad envPitchDepth;
            Quad lfoPitchDepth;
            Quad glide;
            Quad noiseLevel;
        };
        Quad liveParams[kLiveParams];
    };
};

extern ChannelRecord gChannels[kChannelCount];
extern float gPresetValues[kPresetCount][kPresetParams];

void scaleBytes(uint32_t count, const int8_t* exponents, const int8_t* mantissas, float* out);
void expandPresets();
void loadPreset(ChannelRecord& channel, uint32_t lane, uint32_t index);
void setParam(ChannelRecord& channel, uint32_t lane, uint32_t index, int32_t value);
void noteOn(ChannelRecord& channel, uint32_t lane, uint32_t note, uint32_t velocity);
void noteOff(ChannelRecord& channel, uint32_t lane);

// Element `lane` of a Quad, for the per-lane writes of the channel operations.
inline float& laneOf(Quad& q, uint32_t lane) { return reinterpret_cast<float*>(&q)[lane]; }
