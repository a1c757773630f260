#pragma once
// A note track's step, generic over the sink that receives its lane events:
// the synthesizer when the engine plays, a recorder when a tool or test
// lists them. A sink has four members:
//   noteOn(channel, lane, note, velocity)    noteOff(channel, lane)
//   setParam(channel, lane, index, value)    loadPreset(channel, lane, index)
// The sink is a template parameter so that the engine's calls inline.
#include <cstdint>

#include "sequencer/tracks.h"
#include "song/song_view.h"

namespace note_track_detail {

// A short delay is 6 bits below 32; a first value with bit 5 set takes 10
// more bits below it.
inline uint32_t readDelayField(BitReader& reader) {
    uint32_t value = readBits(reader, kShortDelayBits);
    if (value >= kLongDelayFlag) value = (value << kLongDelayBits) + readBits(reader, kLongDelayBits);
    return value;
}

inline void startNextPattern(NoteTrack& track, const uint8_t* patternArea) {
    const uint16_t offset = readWord(track.listCursor);
    if (offset == kListEnd) {
        // The countdown and list cursor stay as they are: nothing reads them again.
        track.ended = 0xFFFFFFFFu;
        return;
    }
    track.listCursor += 2;
    track.patternHeader = patternArea + offset;
    startReader(track.reader, track.patternHeader + kPatternHeaderBytes);
}

template <class Sink>
void carryOutCommand(NoteTrack& track, Sink& sink) {
    BitReader& reader = track.reader;
    const uint32_t channel = track.channel;
    const uint32_t lane = track.lane;
    switch (readBits(reader, kCommandBits)) {
        case kCommandNoteOn: {
            const uint8_t* header = track.patternHeader;
            const uint32_t note = header[0] + readBits(reader, header[1]);
            const uint32_t velocity = header[2] + readBits(reader, header[3]);
            sink.noteOn(channel, lane, note, velocity);
            break;
        }
        case kCommandNoteOff:
            sink.noteOff(channel, lane);
            break;
        case kCommandSetParam: {
            const uint32_t index = readBits(reader, kParamIndexBits);
            const int32_t value = static_cast<int8_t>(readBits(reader, kParamValueBits));
            sink.setParam(channel, lane, index, value);
            break;
        }
        default:  // kCommandLoadPreset
            sink.loadPreset(channel, lane, readBits(reader, kPresetIndexBits));
            break;
    }
}

}  // namespace note_track_detail

// Every event that falls on this sample is carried out before returning,
// across pattern changes, so the track leaves with a countdown above 0 or ended.
template <class Sink>
void stepNoteTrack(NoteTrack& track, const uint8_t* patternArea, Sink& sink) {
    using namespace note_track_detail;
    for (;;) {
        const uint32_t delay = readDelayField(track.reader);
        if (delay == kEndOfPattern) {
            startNextPattern(track, patternArea);
            if (track.ended != 0) return;
            continue;
        }
        track.countdown = (delay & kDelayTicksMask) * kNoteTick;
        carryOutCommand(track, sink);
        if (track.countdown != 0) return;
    }
}
