#pragma once
// A song as a Standard MIDI File, type 1: a first track with the title, the
// tempo and the meter, then one track for each lane that plays a note, named
// after its instruments, on the MIDI channel of its synthesizer channel.
// MIDI ticks are note ticks, so every note keeps its exact time.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/musical_time.h"
#include "song/song_view.h"

struct MidiExport {
    std::vector<uint8_t> bytes;
    uint32_t notes = 0;         // note-ons written
    uint32_t unplayable = 0;    // note-ons MIDI cannot hold: a key above 127 or velocity 0
    uint32_t loudened = 0;      // velocities above 127, written as 127
};

// The MIDI channel (0 to 15) that a note lane (channel × 4 + lane) plays on.
int midiChannelOfLane(int lane);

// `laneNames[lane]` names the instruments a lane plays (empty: none known).
MidiExport exportMidi(const SongView& song, const MusicalTime& time, const std::string& title,
                      const std::vector<std::string>& laneNames);
