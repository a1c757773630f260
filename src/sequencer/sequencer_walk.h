#pragma once
// The sequencer run on its own, without the synthesizer: what an engine's
// sequencer holds after fillBuffer has rendered a number of frames.
#include <cstdint>

#include "sequencer/sequencer.h"

// The sink that lets the note tracks' events go.
struct DiscardEvents {
    void noteOn(uint32_t, uint32_t, uint32_t, uint32_t) {}
    void noteOff(uint32_t, uint32_t) {}
    void setParam(uint32_t, uint32_t, uint32_t, int32_t) {}
    void loadPreset(uint32_t, uint32_t, uint32_t) {}
};

// Runs the scheduler of a sequencer set up on its song (buildAutomationTable,
// setUpTracks) at every sample at which fillBuffer would run it within the
// first `frames` frames, and counts the clock down as fillBuffer does; the
// bus targets are taken as the engine takes them.
void walkSequencer(Sequencer& sequencer, uint64_t frames);
