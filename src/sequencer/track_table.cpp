/*
 * Runs the sequencer on globals: gTrackTable holds 26 track records, each carrying its own step
 * routine, and gContext holds the clock. setUpTracks must run before advanceTracks. It points the
 * 24 note tracks at their sequence lists and the pattern area, and binds the last two tracks to
 * vocoder buses A and B. advanceTracks then counts every live track down, calls the step routine
 * of each one that is due, and sets the clock to the nearest next event.
 */
#include "sequencer/track_table.h"

#include "effects/vocoder.h"
#include "player/player_context.h"
#include "song/song_view.h"

TrackRecord gTrackTable[kTrackCount];

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;
constexpr uint32_t kNoEventDue = 2147483647u;

float* toneLevelSlopeLane(uint32_t lane) {
    // Treats toneLevelSlope as floats in a row: lane 0 belongs to bus A and lane 1 to bus B.
    return reinterpret_cast<float*>(&gVocoderShared.toneLevelSlope) + lane;
}

void setUpAutomationTrack(TrackRecord& track, SectionId segments, VocoderBus& bus, uint32_t lane) {
    track.step = stepAutomationTrack;
    track.listCursor = songBytes(segments);
    track.target.bus = &bus;
    track.toneLane = toneLevelSlopeLane(lane);
}

}  // namespace

void setUpTracks() {
    zeroFill(gTrackTable, sizeof gTrackTable);
    const uint8_t* list = songBytes(kSEQL);
    for (uint32_t channel = 0; channel < 6; ++channel) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            TrackRecord& track = gTrackTable[4 * channel + lane];
            track.step = stepNoteTrack;
            track.target.channel = channel;
            track.target.lane = lane;
            track.listCursor = list;
            while (readWord(list) != 0) list += 2;
            // Skips the closing 0 word, so the next lane's list begins right after.
            list += 2;
            // The pattern area opens with the end-of-pattern value, so each
            // track's first step loads the first pattern of its list.
            track.reader.cursor = songBytes(kPATT);
        }
    }
    setUpAutomationTrack(gTrackTable[24], kSEGA, gVocoderBusA, 0);
    setUpAutomationTrack(gTrackTable[25], kSEGB, gVocoderBusB, 1);
}

void advanceTracks() {
    PlayerContext& context = gContext;
    if (context.songEnded != 0) {
        context.samplesToNextEvent = 0;
        context.lastInterval = 0;
        return;
    }
    // All bits to start, then ANDed with every track's ended value. It stays nonzero only if all
    // tracks share a set bit, as they do once each holds all bits.
    context.songEnded = kAllBits;
    // If no track is live, nearest stays at this value.
    uint32_t nearest = kNoEventDue;
    for (TrackRecord& track : gTrackTable) {
        if (track.ended == 0) {
            // Exactly lastInterval samples have passed since the previous run,
            // so a due track reaches 0 and none goes below.
            track.countdown -= context.lastInterval;
            // Calls the track's own routine: stepNoteTrack for tracks 0 to 23, stepAutomationTrack
            // for 24 and 25.
            if (track.countdown == 0) track.step(track);
        }
        if (track.ended == 0 && track.countdown < nearest) nearest = track.countdown;
        context.songEnded &= track.ended;
    }
    context.samplesToNextEvent = nearest;
    context.lastInterval = nearest;
}
