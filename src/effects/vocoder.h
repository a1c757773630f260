#pragma once
#include <cstdint>

#include "sequencer/tracks.h"
#include "song/song_view.h"
#include "synth/channel_record.h"
#include "synth/kernels.h"
#include "synth/send_slots.h"

struct VocoderSettings {
    float baseAngle;
    float angleRatio;
    float lowBandDamping;
    float bandDamping;
    float noiseDamping;
    float powerCoefficient;
    float bandWeights[kVocoderBands];
};

// What both buses share in one sample: the tone level each bus's gate moves
// (lane 0 bus A, lane 1 bus B) and what they take from the tone channel.
struct VocoderShared {
    Quad toneLevel;
    Quad toneLevelSlope;  // lane 0: bus A, lane 1: bus B
    Quad toneExcitation;
    Quad pan;
    Quad sendLevels[kSendCount];
};

struct BandGroup {
    Quad toneWeightReal;
    Quad toneWeightImag;
    Quad gain;
    Quad gainSlope;
    ResonatorState toneResonator;
    ResonatorState noiseResonator;
    SmootherState powerSmoother;
};

struct VocoderBus {
    BandGroup groups[4];
};

struct Vocoder {
    VocoderShared shared;
    VocoderBus buses[kAutomationTrackCount];  // A, B
};

// The 22 stored values of a bus, mantissa × 2^exponent with the song's
// shared exponent table.
VocoderSettings expandVocoderSettings(const int8_t* exponents, const int8_t* mantissas);
// The centre angles of the 16 bands: a geometric series from baseAngle, each
// step rounded to a float.
void bandAngles(const VocoderSettings& settings, float angles[16]);
void setUpVocoderBus(const int8_t* exponents, const int8_t* mantissas, VocoderBus& bus);
// Clears the vocoder and sets up both buses from the song.
void setUpVocoder(Vocoder& vocoder, const SongView& song);
// Takes an automation tick's targets, if there are new ones: each band gain
// moves towards its target in equal steps over the tick, and the gate
// becomes the bus's tone level slope.
void takeBusTargets(Vocoder& vocoder, uint32_t bus, BusTargets& targets);
// One sample of both buses, excited by the tone channel's first filter path
// and the noise sample, added into the send slots with the tone channel's
// pan and send levels.
// A bus muted in `mutes` goes on resonating but adds nothing.
void renderVocoder(Vocoder& vocoder, const ChannelRecord& toneChannel, float noise, const SendMutes& mutes,
                   SendSlots& sends);
// The start of renderVocoder: the values both buses share in this sample.
void prepareVocoder(VocoderShared& shared, const ChannelRecord& toneChannel);
// Its two parts: what changes every sample, from the tone channel's first
// filter output and velocity gain; and what changes only with the
// scheduler, the tone channel's pan and send levels.
inline void stepVocoderTone(VocoderShared& shared, Quad toneOutput, Quad velocityGain) {
    shared.toneLevel = quadMax(splat(0.0f), quadMin(splat(1.0f), shared.toneLevel + shared.toneLevelSlope));
    shared.toneExcitation = (toneOutput * velocityGain) * shared.toneLevel;
}
inline void takeVocoderRouting(VocoderShared& shared, const ChannelRecord& toneChannel) {
    shared.pan = toneChannel.pan;
    for (uint32_t i = 0; i < kSendCount; ++i) shared.sendLevels[i] = toneChannel.sendLevels[i];
}
