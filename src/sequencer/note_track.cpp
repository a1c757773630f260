#include "sequencer/track_table.h"
#include "song/song_view.h"

namespace {

constexpr uint32_t kEndOfPattern = 65535;

// A short delay is 6 bits below 32; a first value with bit 5 set takes 10
// more bits below it.
uint32_t readDelayField(BitReader& reader) {
    uint32_t value = readBits(reader, 6);
    if (value >= 32) value = value * 1024 + readBits(reader, 10);
    return value;
}

void startNextPattern(TrackRecord& track) {
    const uint16_t offset = readWord(track.listCursor);
    if (offset == 0) {
        // The countdown and list cursor stay as they are: nothing reads them again.
        track.ended = 0xFFFFFFFFu;
        return;
    }
    track.listCursor += 2;
    track.patternHeader = songBytes(kPATT) + offset;
    startReader(track.reader, track.patternHeader + 4);
}

void carryOutCommand(TrackRecord& track) {
    BitReader& reader = track.reader;
    const uint32_t channel = track.target.channel;
    const uint32_t lane = track.target.lane;
    switch (readBits(reader, 2)) {
        case 0: {
            const uint8_t* header = track.patternHeader;
            const uint32_t note = header[0] + readBits(reader, header[1]);
            const uint32_t velocity = header[2] + readBits(reader, header[3]);
            gLaneEvents.noteOn(channel, lane, note, velocity);
            break;
        }
        case 1:
            gLaneEvents.noteOff(channel, lane);
            break;
        case 2: {
            const uint32_t index = readBits(reader, 4);
            const int32_t value = static_cast<int8_t>(readBits(reader, 8));
            gLaneEvents.setParam(channel, lane, index, value);
            break;
        }
        default:
            gLaneEvents.loadPreset(channel, lane, readBits(reader, 4));
            break;
    }
}

}  // namespace

void stepNoteTrack(TrackRecord& track) {
    // Every event that falls on this sample is carried out before returning,
    // across pattern changes, so the track leaves with a countdown above 0 or ended.
    for (;;) {
        const uint32_t delay = readDelayField(track.reader);
        if (delay == kEndOfPattern) {
            startNextPattern(track);
            if (track.ended != 0) return;
            continue;
        }
        track.countdown = (delay & 32767) * kNoteTick;
        carryOutCommand(track);
        if (track.countdown != 0) return;
    }
}
