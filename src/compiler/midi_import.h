#pragma once
// Reads Standard MIDI Files (formats 0 and 1) and writes them as song source:
// notes quantised to sixteenth steps (or to a finer grid of whole note ticks
// where that holds every note exactly), each channel's polyphony fanned out to
// free lanes, the tempo and its changes mapped to the nearest exact tempos
// (a change starts new patterns with their own step), programs mapped to
// library instruments, drum channel 10 to the library's drums.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    int program[16] = {};
    uint32_t tempo = 500000;  // microseconds per quarter note at the start
    int meterBeats = 4, meterNote = 4;
    // Tempo changes after the start, in the file's ticks, as read (any order of tracks).
    std::vector<std::pair<int64_t, uint32_t>> tempoChanges;
    int meterChanges = 0;  // after the start: bars are counted in the first meter
    int64_t firstMeterChange = -1;  // its tick
    int changedMeterBeats = 0, changedMeterNote = 0;
};

// The General MIDI program that imports as the library instrument whose name
// `name` holds ("warm-bass" as a bass); 0 when it holds none.
int programOfInstrument(const std::string& name);

// False, with a message naming the fault and its byte offset, for a file that
// is not a usable Standard MIDI File.
bool readMidi(const uint8_t* data, size_t size, MidiFile& out, std::string& error);

struct ImportReport {
    std::vector<std::string> warnings;
    double largestShiftMs = 0;  // the largest move a note made onto the grid
    double meanShiftMs = 0;
    int droppedNotes = 0;
};

// The song source of a read file; `name` is written in its first comment.
std::string importMidi(const MidiFile& midi, const std::string& name, ImportReport& report);
