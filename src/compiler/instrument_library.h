#pragma once
// Named starting instruments (`instrument lead like library:pluck`) and the
// checks that catch settings which make an instrument silent, stuck or loud.
#include <cstdint>
#include <string>

#include "compiler/diagnostics.h"

constexpr char kLibraryPrefix[] = "library:";

// Fills `bytes` (one preset) with the library instrument `name` stored under
// `exponents`; false when no such instrument exists.
bool libraryInstrument(const std::string& name, const int8_t* exponents, int8_t* bytes);
// "basic, bass, ..." for messages.
std::string libraryNames();

// Warns about settings of one instrument that leave it silent, hold every
// note at one pitch or let a filter run away, naming the parameter and the fix.
// `mainMix`: the instrument plays on a lane heard directly, not only as a vocoder's tone.
void checkInstrument(const std::string& name, const int8_t* bytes, bool mainMix, const SourcePos& pos,
                     Diagnostics& diags);
