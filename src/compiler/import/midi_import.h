#pragma once
// Reads Standard MIDI Files (formats 0 and 1) and writes them as song source:
// notes quantised to sixteenth steps (or to a finer grid of whole note ticks
// where that holds every note exactly), the tempo and its changes mapped to
// the nearest exact tempos (a change starts new patterns with their own step).
// Notes take lanes by the voice map the live instrument plays by
// (song/voice_map.h). Given a song,
// they take its instruments as the live instrument does: MIDI channel n plays
// instrument n - 1 unless a program change (a preset number) gives it
// another. Without one, a channel's General MIDI program picks a library
// instrument, and drum channel 10 the library's drums.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "song/song_view.h"

struct MidiNote {
    int64_t start = 0;  // in the file's ticks
    int64_t end = 0;
    int channel = 0;    // 0 to 15; 9 is the drum channel
    int key = 0;
    int velocity = 0;
};

struct MidiFile {
    int format = 0;
    int division = 0;  // ticks per quarter note
    std::vector<MidiNote> notes;  // in order of start, then channel and key
    struct ProgramChange {
        int64_t tick;
        int channel, program;
    };
    std::vector<ProgramChange> programChanges;  // every one, in order of tick
    uint32_t tempo = 500000;  // microseconds per quarter note at the start
    int meterBeats = 4, meterNote = 4;
    // Tempo changes after the start, in the file's ticks, as read (any order of tracks).
    std::vector<std::pair<int64_t, uint32_t>> tempoChanges;
    int meterChanges = 0;  // after the start: bars are counted in the first meter
    int64_t firstMeterChange = -1;  // its tick
    int changedMeterBeats = 0, changedMeterNote = 0;
};

// False, with a message naming the fault and its byte offset, for a file that
// is not a usable Standard MIDI File.
bool readMidi(const uint8_t* data, size_t size, MidiFile& out, std::string& error);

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
