#pragma once
// The probe songtool gives the compiler: each instrument rendered on its
// notes by the synthesizer's own code, and its voice measured.
#include <cstdint>
#include <vector>

#include "compiler/instrument_probe.h"

void probeInstruments(const int8_t* exponents, std::vector<ProbeRequest>& requests);
