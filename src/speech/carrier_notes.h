#pragma once
// The carrier's notes: the tone the bus shapes into speech, on the note-tick
// grid, as the carrier mode asks (one pitch, the voice's own intonation, or
// a melody a note a syllable).
#include <cstdint>
#include <utility>
#include <vector>

#include "speech/band_analysis.h"
#include "speech/speech_encoder.h"

constexpr int kNoteTickSamples = static_cast<int>(kNoteTick);

// The note tick nearest an automation tick.
constexpr int64_t noteTickNearest(int64_t automationTick) {
    return (automationTick * kTickSamples + kNoteTickSamples / 2) / kNoteTickSamples;
}

using CarrierNotes = std::vector<std::pair<int64_t, int>>;  // note tick, note

// The notes for the analysed rows of speech: `pitch` gives the voice's
// pitch, `target` its band levels (the loudness a syllable peaks in).
CarrierNotes carrierNotes(const SpeakOptions& o, const std::vector<PitchFrame>& pitch,
                          const std::vector<BandLevels>& target);
