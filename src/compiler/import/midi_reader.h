#pragma once
// Reads Standard MIDI Files (formats 0 and 1): the notes with their
// channels, the program changes, the tempo and the meter, and what of them
// changes after the start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The song language's step is a sixteenth note.
constexpr int kStepsPerQuarter = 4;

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
