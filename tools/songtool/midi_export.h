#pragma once
// A song as a Standard MIDI File, type 1: a first track with the title, the
// tempo and the meter, then one track for each lane that plays a note, named
// after its instruments. Each note is on the MIDI channel of the instrument
// its lane has loaded (instrument n on channel n + 1, song/voice_map.h), and
// each track starts with program changes naming those instruments, so that
// songtool import --song and the live instrument play every note with its
// own instrument. MIDI ticks are note ticks, so every note keeps its exact time.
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
    // Notes of a lane that had loaded no instrument yet: on channel 16,
    // without a program change.
    uint32_t withoutInstrument = 0;
};

// `laneNames[lane]` names the instruments a lane plays (empty: none known).
MidiExport exportMidi(const SongView& song, const MusicalTime& time, const std::string& title,
                      const std::vector<std::string>& laneNames);
