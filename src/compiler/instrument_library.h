#pragma once
// Named starting instruments (`instrument lead like library:pluck`) and the
// checks that catch settings which make an instrument silent, stuck or loud.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/instrument_probe.h"

constexpr char kLibraryPrefix[] = "library:";
constexpr double kRefusedPeak = 8;

// Fills `bytes` (one preset) with the values an instrument has for every
// parameter it leaves out, stored under `exponents`.
void defaultInstrument(const int8_t* exponents, int8_t* bytes);
// Fills `bytes` (one preset) with the library instrument `name` stored under
// `exponents`; false when no such instrument exists.
bool libraryInstrument(const std::string& name, const int8_t* exponents, int8_t* bytes);
// "basic, bass, ..." for messages.
std::string libraryNames();

// An instrument as the song plays it.
struct InstrumentUse {
    std::string name;
    SourcePos pos;
    bool mainMix = false;  // played on a lane heard directly, not only as a vocoder's tone
    int low = 127, high = 0;  // the notes it plays
    int velocity = 0;         // the loudest velocity it plays
    std::vector<int> clamped;    // parameters whose written values were clamped to fit
    bool allowClipping = false;  // the source says a peak far over full scale is meant
};

// Warns about stored settings of one instrument that leave it silent, hold
// every note at one pitch or let a filter run away, naming the parameter and the fix.
void checkInstrument(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents, Diagnostics& diags);

// Warns where the instrument, rendered, was silent, clipped, died at once or
// kept one pitch; the stored settings name the cause and the fix where they can.
// A peak of more than kRefusedPeak times full scale is an error, unless the
// instrument allows clipping: what it plays is noise at full scale.
void checkMeasured(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents, const ProbeRequest& probe,
                   double masterLevel, Diagnostics& diags);
