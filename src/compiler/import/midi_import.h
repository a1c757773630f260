#pragma once
// Writes a Standard MIDI File (midi_reader.h) as song source: notes
// quantised to sixteenth steps (or to a finer grid of whole note ticks where
// that holds every note exactly), the tempo and its changes mapped to the
// nearest exact tempos (a change starts new patterns with their own step)
// (quantised_notes.h); notes given lanes by the voice map the live
// instrument plays by (song/voice_map.h, voice_assignment.h). Given a song,
// they take its instruments as the live instrument does: MIDI channel n plays
// instrument n - 1 unless a program change (a preset number) gives it
// another. Without one, a channel's General MIDI program picks a library
// instrument, and drum channel 10 the library's drums. Then the source is
// written (import_source.h).
#include <string>
#include <vector>

#include "compiler/import/midi_reader.h"
#include "song/song_view.h"

struct ImportReport {
    std::vector<std::string> warnings;
    double largestShiftMs = 0;  // the largest move a note made onto the grid
    double meanShiftMs = 0;
    int droppedNotes = 0;
};

// Where the imported notes are played: the song whose instruments they take
// (its presets, written into the source; none: library instruments), and
// whether the vocoder carrier lanes are given to every instrument.
struct ImportTarget {
    const SongView* song = nullptr;
    bool carriersForAll = false;
};

// The song source of a read file; `name` is written in its first comment.
std::string importMidi(const MidiFile& midi, const std::string& name, const ImportTarget& target,
                       ImportReport& report);
