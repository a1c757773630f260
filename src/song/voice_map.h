#pragma once
// Which lane of the synthesizer plays a MIDI note, and with which instrument.
// The live instrument and the MIDI importer both use this one map, so a song
// imported from what was played gives every note the lane and the instrument
// it had when it was played.
//
// - MIDI channels 1 to 15 (0 to 14 here) play instruments 0 to 14; a program
//   change gives a channel another instrument. Channel 16 plays only after
//   a program change. Channel 1 is where a keyboard plays first: when
//   instrument 0 is a carrier (heard only through its vocoder bus), channel 1
//   starts on the first instrument that sounds on its own instead, and
//   program change 0 gives it instrument 0.
// - Lanes are numbered channel x 4 + lane. Lane 23 is never given out: its
//   main send level is the master level. Lanes 0 and 1 are the vocoder
//   carriers (the tones of buses A and B): they play only carrier instruments
//   (whose filter gains are all 0, heard only through a bus; an empty preset
//   is none), and a carrier
//   instrument plays only on them, unless the carriers are given to all; then
//   every instrument shares lanes 2 to 22, then 0 and 1.
// - A note takes the free lane of its pool that has been free longest (a lane
//   never used counts as free the longest; ties go to the lower lane); a
//   carrier instrument's note takes the free carrier lane that has it loaded
//   first, so that each carrier stays with the bus it was heard through. When
//   every lane of the pool holds a note, the oldest note is cut off and its
//   lane plays the new one. A key played again while it is held takes a lane
//   of its own (two tracks of a sequencer on one channel, a unison); a
//   note-off ends the note of its channel and key that started first.
// - A lane loads the note's instrument first when it last loaded another one.
// Nothing is allocated: the live instrument calls it while it renders.
#include <cstdint>

#include "song/format.h"
#include "song/song_view.h"

constexpr int kMidiChannels = 16;
constexpr int kNoLane = -1;
constexpr int kNoInstrument = -1;
constexpr int kCarrierLaneA = 0;  // bus A's tone: channel 0, lane 0
constexpr int kCarrierLaneB = 1;  // bus B's tone: channel 0, lane 1

// The MIDI channel (0 to 14) that a MIDI export writes an instrument's notes
// on, after a program change naming the instrument.
constexpr int channelForInstrument(int instrument) { return instrument; }

// What the map knows of a song's presets, one bit each.
struct SongPresets {
    uint32_t carriers = 0;  // heard only as a vocoder bus's tone: every filter gain 0, something else set
    uint32_t heard = 0;     // heard on their own: some filter gain set
};
SongPresets songPresets(const SongView& song);

struct VoiceStart {
    int lane = kNoLane;  // kNoLane: the channel has no instrument
    int instrument = kNoInstrument;
    bool load = false;      // the lane loads the instrument before the note
    bool cutOff = false;    // the lane's earlier note was still held
    int cutChannel = -1, cutKey = -1;  // that note
};

class VoiceMap {
public:
    // presets: songPresets of the song (none without one). carriersForAll:
    // lanes 0 and 1 join the common pool.
    explicit VoiceMap(SongPresets presets = {}, bool carriersForAll = false);

    int instrument(int channel) const { return program_[channel]; }
    // False (and nothing changes) for a program past the last preset.
    bool programChange(int channel, int program);
    VoiceStart noteOn(int channel, int key);
    // The lane of the key's oldest held note, now free, or kNoLane.
    int noteOff(int channel, int key);
    // The note a lane holds (channel, key), or -1 for both when it is free.
    int heldChannel(int lane) const { return lanes_[lane].channel; }
    int heldKey(int lane) const { return lanes_[lane].key; }
    // The instrument a lane last loaded through the map, or kNoInstrument.
    int loaded(int lane) const { return lanes_[lane].loaded; }

private:
    struct Lane {
        int8_t channel = -1, key = -1;
        int8_t loaded = kNoInstrument;
        uint64_t since = 0;  // when the note started, or when the lane became free
    };
    int pick(int instrument) const;

    Lane lanes_[kNoteTrackCount];
    int8_t program_[kMidiChannels];
    uint32_t carriers_;
    bool carriersForAll_;
    uint64_t clock_ = 0;  // counts note-ons and note-offs
};
