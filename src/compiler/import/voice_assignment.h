#pragma once
// Gives the quantised notes their lanes and instruments as the live
// instrument would play them (song/voice_map.h): at each step the releases
// first, then the notes that start, each with the program its channel has
// at the note's own tick.
#include <array>
#include <cstddef>
#include <vector>

#include "compiler/import/midi_import.h"
#include "compiler/import/quantised_notes.h"
#include "song/format.h"

// Each note lane's notes, as indices into the quantised notes, in order.
using LaneNotes = std::array<std::vector<size_t>, kNoteTrackCount>;

// Sets each played note's instrument, and its end where a release or a
// later note on its lane ends it first; the notes dropped and cut short, and
// the program changes left out, go into `report`.
LaneNotes assignVoices(const MidiFile& midi, const ImportTarget& target, std::vector<PlacedNote>& placed,
                       ImportReport& report);
