#pragma once
#include <cstdint>

#include "synth/quad.h"

struct OscillatorState {
    Quad increment;
    Quad limit;
    Quad riseSlope;
    Quad fallSlope;
    Quad phase;
    Quad output;
};

struct EnvelopeState {
    Quad attackRate;
    Quad decayRate;
    Quad sustainLevel;
    Quad decaying;  // lane mask
    Quad level;
};

struct ResonatorState {
    Quad sinCoef;
    Quad cosCoef;
    Quad real1;
    Quad imag1;
    Quad diff1;
    Quad real2;
    Quad imag2;
};

struct SmootherState {
    Quad coefficient;
    Quad value;
};

struct QuadPair {
    Quad first;
    Quad second;
};

// 2^x, exact to float32 precision and the same on every platform; runs in double.
double pow2(double x);
Quad stepOscillator(OscillatorState& s);
Quad stepEnvelope(EnvelopeState& e);
// Returns the smoothed input and the input minus it.
QuadPair smooth(SmootherState& s, Quad x);
// Returns the new real2 and imag2.
QuadPair stepResonator(ResonatorState& r, Quad x);
Quad semitoneRatio(Quad x);
// Returns sine and cosine.
QuadPair sinCos(Quad x);
Quad binomialPower(Quad x, Quad n);
uint32_t nextRandom();
