#pragma once
// The records of the sequencer: note tracks, automation tracks, the clock,
// and what the automation tracks hand to the vocoder.
#include <cstdint>

#include "song/bit_reader.h"
#include "song/format.h"
#include "synth/quad.h"

// A note track drives lane `lane` of channel `channel` with the events of the
// patterns its sequence list names.
struct NoteTrack {
    uint32_t ended;                 // all bits once the list is exhausted
    uint32_t countdown;             // samples until the next event
    uint32_t channel;
    uint32_t lane;
    const uint8_t* patternHeader;   // header of the current pattern
    const uint8_t* listCursor;      // next word of the sequence list
    BitReader reader;               // inside the current pattern's events
};

// An automation track moves the band gains of one vocoder bus, one row of the
// automation table per tick.
struct AutomationTrack {
    uint32_t ended;
    uint32_t countdown;
    uint32_t bus;                   // 0: bus A, 1: bus B
    const float* rowPointer;        // the row the next tick applies
    const uint8_t* listCursor;      // next word of the segment list
    uint32_t ticksLeft;             // of the current segment
    uint32_t rowStride;             // floats the row pointer moves per tick: 0 or 16
};

// What one automation tick hands to its vocoder bus: the gains its 16 bands
// reach one tick later, and the slope of the bus's tone level (the gate).
// `fresh` is set by the tick and cleared by the vocoder when it takes them.
struct BusTargets {
    Quad gains[4];
    float gate;
    uint32_t fresh;
};

// When the scheduler runs next and whether the song has ended. lastInterval
// is the number of samples the previous run let pass.
struct Clock {
    uint32_t songEnded;
    uint32_t samplesToNextEvent;
    uint32_t lastInterval;
};

// The zero row followed by rows 0 to 1,878 of 16 band gains each.
struct AutomationTable {
    float rows[(1 + kAutomationRows) * kAutomationColumns];

    const float* zeroRow() const { return rows; }
    const float* row(uint32_t r) const { return rows + (1 + r) * kAutomationColumns; }
};
