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

// What the library says of one of its instruments.
struct LibraryEntry {
    std::string name;
    std::string description;
    std::string tags;  // its family: bass, lead, pad, keys, pluck, brass, wind, drum, effect, vocoder
    int low = 0, high = 0;  // the notes it is measured at: its useful range
    bool pitched = true;    // sounds at the note it plays (drums, bells and effects do not)
};
std::vector<LibraryEntry> libraryEntries();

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
// every note at one pitch or let a filter run away, naming the parameter and
// the fix. Returns that fix when the instrument is silent, else "".
std::string checkInstrument(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents,
                            Diagnostics& diags);

// Warns where the instrument, rendered, was silent, clipped, died at once or
// kept one pitch; the stored settings name the cause and the fix where they can.
// A peak of more than kRefusedPeak times full scale is an error, unless the
// instrument allows clipping: what it plays is noise at full scale.
// Returns the fix when the instrument measured silent, else "".
std::string checkMeasured(const InstrumentUse& use, const int8_t* bytes, const int8_t* exponents,
                          const ProbeRequest& probe, double masterLevel, Diagnostics& diags);

// One warning for a song in which every instrument played is silent (`fixes`
// as the checks above returned them), naming each one's fix: the warnings at
// the instruments are easy to read past as one instrument's trouble.
void checkSongHeard(const std::vector<InstrumentUse>& uses, const std::vector<std::string>& fixes,
                    const SourcePos& pos, Diagnostics& diags);
