#pragma once
#include <cstddef>
#include <cstdint>

#include "song/format.h"
#include "synth/kernels.h"

// The expanded presets: every parameter of every preset as a float.
using PresetValues = float[kPresetCount][kPresetParams];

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

// From `pitch` on a ChannelRecord is a run of Quads and records made of
// Quads only: no scalar, pointer or padding among them. The wide paths rely
// on it: they keep Quad q of every channel's run side by side in one row of
// lanes (wide/lane_banks.h) and address a field by its byte offset / 16. A
// per-channel value that is not per lane belongs before `pitch`, or in a
// Quad of equal elements.
struct ChannelRecord {
    const float* presetRow[4];  // per lane, the row of PresetValues last loaded; null before
    Quad pitch;
    Quad velocityGain;
    OscillatorSlot oscillators[kOscillatorCount];
    EnvelopeState envelopes[kEnvelopeCount];
    FilterSlot filters[kFilterCount];
    SmootherState pitchGlide;
    OscillatorState lfo;
    EnvelopeState lfoEnvelope;
    // The eleven live parameters, preset parameters 0 to 10, addressed by
    // name or by index.
    union {
        struct {
            Quad pan;
            Quad sendLevels[kSendCount];
            Quad pitchOffset;
            Quad envPitchDepth;
            Quad lfoPitchDepth;
            Quad glide;
            Quad noiseLevel;
        };
        Quad liveParams[kLiveParams];
    };
};

// The Quad layout, as far as the compiler can check it: the records in the
// run are whole Quads aligned as Quads, and the run starts on a Quad.
template <class... Records>
constexpr bool kWholeQuads = ((sizeof(Records) % sizeof(Quad) == 0 && alignof(Records) == alignof(Quad)) && ...);
static_assert(kWholeQuads<OscillatorState, EnvelopeState, ResonatorState, SmootherState, OscillatorSlot, FilterSlot>);
static_assert(offsetof(ChannelRecord, pitch) % sizeof(Quad) == 0 && sizeof(ChannelRecord) % sizeof(Quad) == 0);

static_assert(offsetof(ChannelRecord, sendLevels) - offsetof(ChannelRecord, liveParams) == kSlotSendLevels * sizeof(Quad));
static_assert(offsetof(ChannelRecord, noiseLevel) - offsetof(ChannelRecord, liveParams) == kSlotNoiseLevel * sizeof(Quad));

// Each value mantissa[i] x 2^exponent[i], rounded once to float.
void scaleBytes(uint32_t count, const int8_t* exponents, const int8_t* mantissas, float* out);
// Expands the song's preset rows with its parameter exponents.
void expandPresets(PresetValues& presets, const int8_t* exponents, const int8_t* rows);
// A preset index past the last loads preset 0.
void loadPreset(ChannelRecord& channel, uint32_t lane, uint32_t index, const PresetValues& presets);
// exponents: the song's parameter exponents, the first kLiveParams of which scale a live value.
void setParam(ChannelRecord& channel, uint32_t lane, uint32_t index, int32_t value, const int8_t* exponents);
void noteOn(ChannelRecord& channel, uint32_t lane, uint32_t note, uint32_t velocity);
void noteOff(ChannelRecord& channel, uint32_t lane);

// Element `lane` of a Quad, for the per-lane writes of the channel operations.
inline float& laneOf(Quad& q, uint32_t lane) { return reinterpret_cast<float*>(&q)[lane]; }
