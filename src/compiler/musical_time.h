#pragma once
// Musical time: the tempo, the meter, and the step cycle that turns steps
// (sixteenth notes) into ticks of the note tracks. A tempo is exact only where
// a sixteenth is a whole number of ticks; between those tempos a repeating
// cycle of steps (4 4 5) keeps the average.
#include <cstdint>
#include <string>
#include <vector>

#include "song/format.h"

// Samples per tick, as the sequencer counts them: 44,100 Hz divided by the
// tick rate (32 for the note tracks, 40 for the vocoder automation), truncated.
constexpr double kSamplesPerNoteTick = kNoteTick;
constexpr double kSamplesPerAutomationTick = kAutomationTick;

// The tempos a song may ask for, in quarter notes a minute.
constexpr double kSlowestTempo = 10;
constexpr double kFastestTempo = 1000;
// The longest bar a meter may give, in beats.
constexpr int kMostBeatsInBar = 64;

struct MusicalTime {
    std::vector<int64_t> cycle{4};  // ticks of consecutive steps, repeating
    int64_t beatsPerBar = 4;
    int64_t stepsPerBeat = 4;  // a quarter note is four sixteenths

    // Ticks from the start of a cycle to the start of step `step`.
    int64_t ticksAtStep(int64_t step) const;
    // The step in whose span note tick `ticks` lies.
    int64_t stepAt(int64_t ticks) const;
    int64_t stepsPerBar() const { return beatsPerBar * stepsPerBeat; }
    // Note ticks at a bar (from 1) and a beat (from 1) with a fraction of a beat.
    int64_t ticksAt(int64_t bar, double beat) const;
    // "bar:beat" of a note tick, the beat with a fraction where it falls between beats.
    std::string barBeat(int64_t ticks) const;
};

// Quarter notes a minute that a step of `ticks` ticks plays.
double tempoOfStep(double ticks);
// Ticks of a sixteenth note at `bpm`: the exact value, seldom whole.
double stepTicksOfTempo(double bpm);
// The shortest cycle of whole steps (up to 8) whose average is within 0.1 %
// of `ticks`; empty when none is.
std::vector<int64_t> cycleFor(double ticks);
// A note tick as the nearest automation tick, both measured in samples.
int64_t automationTickOf(int64_t noteTicks);
