#pragma once
// Writes imported notes as song source: comments on what the import changed,
// the tempo and meter, the instruments, and for each lane one pattern per
// tempo part, each starting with the step of its part.
#include <string>

#include "compiler/import/midi_import.h"
#include "compiler/import/quantised_notes.h"
#include "compiler/import/voice_assignment.h"

// `name` is written in the first comment; a meter change the source cannot
// keep is added to the report's warnings, which the source lists.
std::string importSource(const MidiFile& midi, const std::string& name, const ImportTarget& target,
                         const QuantisedNotes& quantised, const LaneNotes& lanes, ImportReport& report);
