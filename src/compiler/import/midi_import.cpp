/*
 * Turns a read MIDI file into song source in three steps: its notes are quantised, then given
 * lanes, then written out. The report gathers the grid shifts and the warnings along the way.
 */
#include "compiler/import/midi_import.h"

#include "compiler/encode/pattern_encoder.h"
#include "compiler/import/import_source.h"
#include "compiler/import/quantised_notes.h"
#include "compiler/import/voice_assignment.h"

std::string importMidi(const MidiFile& midi, const std::string& name, const ImportTarget& target,
                       ImportReport& report) {
    QuantisedNotes quantised = quantiseNotes(midi, report);
    // Each lane holds indices into quantised.notes, which importSource looks up again.
    const LaneNotes lanes = assignVoices(midi, target, quantised.notes, report);
    // Told after what the lanes did to the notes, as the source lists it.
    if (quantised.shortened)
        report.warnings.push_back(std::to_string(quantised.shortened) + " note(s) held longer than " +
                                  std::to_string(quantised.longestHold) +
                                  " steps were shortened to that: a note-on waits at most " +
                                  std::to_string(kLongestDelay) + " ticks for the next event");
    // importSource writes every warning in the report into the source's comments, after adding its
    // own warning for meter changes.
    return importSource(midi, name, target, quantised, lanes, report);
}
