#pragma once
#include <cstdint>

#include "synth/kernels.h"

struct VocoderSettings {
    float baseAngle;
    float angleRatio;
    float lowBandDamping;
    float bandDamping;
    float noiseDamping;
    float powerCoefficient;
    float bandWeights[16];
};

struct VocoderShared {
    Quad toneLevel;
    Quad toneLevelSlope;  // lane 0: bus A, lane 1: bus B
    Quad toneExcitation;
    Quad pan;
    Quad sendLevels[5];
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

extern VocoderShared gVocoderShared;
extern VocoderBus gVocoderBusA;
extern VocoderBus gVocoderBusB;

// The 22 stored values of a bus, mantissa × 2^exponent with the song's
// shared exponent table.
VocoderSettings expandVocoderSettings(const int8_t* mantissas);
// The centre angles of the 16 bands: a geometric series from baseAngle, each
// step rounded to a float.
void bandAngles(const VocoderSettings& settings, float angles[16]);
void setUpVocoderBus(const int8_t* mantissas, VocoderBus& bus);
// The shared values of both buses for this sample, from channel 0: the start of renderVocoder.
void prepareVocoder();
void renderVocoder();
