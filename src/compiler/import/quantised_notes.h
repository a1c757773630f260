#pragma once
// Puts a MIDI file's notes on the language's step grid: the grid (sixteenths,
// or a finer one of whole note ticks that holds every note exactly), the
// tempo parts, and each note's steps, held no longer than one wait allows.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/import/midi_import.h"

// A stretch of the song at one tempo: from its first step on, a step lasts `stepTicks` note ticks.
struct TempoPart {
    int64_t step = 0;
    int64_t stepTicks = 4;
    double asked = 120;  // quarter notes a minute, as the file gives them (within the language's range)
};

// A note on the grid, and once it has a lane, the instrument it plays.
struct PlacedNote {
    int64_t start, end;  // in steps
    int key, velocity;
    int channel;             // the MIDI channel
    int preset;              // the song's, when the notes play a song's instruments
    std::string instrument;  // as the source names it
};

struct QuantisedNotes {
    int grid = 1;                  // steps to a sixteenth note
    std::vector<TempoPart> parts;  // the first from step 0
    std::vector<PlacedNote> notes; // one for each of the file's notes, in its order
    int64_t longestHold = 0;       // steps a note is held at most
    int shortened = 0;             // notes that were held longer
};

// The file's notes on the grid; the largest and mean moves, and the tempos
// the language cannot write, go into `report`.
QuantisedNotes quantiseNotes(const MidiFile& midi, ImportReport& report);

// A file's tick on the nearest step of `grid`.
int64_t nearestStep(const MidiFile& midi, int64_t tick, int grid);
