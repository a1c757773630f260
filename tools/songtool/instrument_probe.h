#pragma once
// The probe songtool gives the compiler: each instrument rendered on its
// notes by the synthesizer's own code, and its voice measured.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compiler/instrument_probe.h"

void probeInstruments(const int8_t* exponents, std::vector<ProbeRequest>& requests);

// The probe that remembers what each instrument measured on its notes, so
// that a song compiled again (play --watch) renders only the instruments
// that changed. The measurements of one instrument do not depend on the
// others rendered beside it.
class RememberingProbe {
public:
    void operator()(const int8_t* exponents, std::vector<ProbeRequest>& requests);

private:
    std::map<std::string, std::array<NoteSound, kProbeNotes>> known_;
};
