#include "synth/kernels.h"

double pow2(double) { return 0; }
Quad stepOscillator(OscillatorState&) { return Quad{}; }
Quad stepEnvelope(EnvelopeState&) { return Quad{}; }
QuadPair smooth(SmootherState&, Quad) { return QuadPair{Quad{}, Quad{}}; }
QuadPair stepResonator(ResonatorState&, Quad) { return QuadPair{Quad{}, Quad{}}; }
Quad semitoneRatio(Quad) { return Quad{}; }
QuadPair sinCos(Quad) { return QuadPair{Quad{}, Quad{}}; }
Quad binomialPower(Quad, Quad) { return Quad{}; }
uint32_t nextRandom() { return 0; }
