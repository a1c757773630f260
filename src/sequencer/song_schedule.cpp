#include "sequencer/song_schedule.h"

#include "player/player_context.h"
#include "sequencer/automation.h"

namespace {

// The lane operations are plain function pointers, so the recorders find the
// schedule being recorded and the current sample here.
SongSchedule* gRecording = nullptr;
uint64_t gSample = 0;

void record(uint32_t channel, uint32_t lane, LaneEventKind kind, uint32_t first, int32_t second) {
    gRecording->events.push_back({gSample, channel, lane, kind, first, second});
}

void recordNoteOn(uint32_t channel, uint32_t lane, uint32_t note, uint32_t velocity) {
    record(channel, lane, LaneEventKind::noteOn, note, static_cast<int32_t>(velocity));
}
void recordNoteOff(uint32_t channel, uint32_t lane) { record(channel, lane, LaneEventKind::noteOff, 0, 0); }
void recordSetParam(uint32_t channel, uint32_t lane, uint32_t index, int32_t value) {
    record(channel, lane, LaneEventKind::setParam, index, value);
}
void recordLoadPreset(uint32_t channel, uint32_t lane, uint32_t index) {
    record(channel, lane, LaneEventKind::loadPreset, index, 0);
}

}  // namespace

SongSchedule recordSchedule(const SongView& song) {
    SongSchedule schedule{};
    gSong = song;
    zeroFill(&gContext, sizeof gContext);
    buildAutomationTable();
    setUpTracks();

    const LaneEvents saved = gLaneEvents;
    gLaneEvents = {recordNoteOn, recordNoteOff, recordSetParam, recordLoadPreset};
    gRecording = &schedule;
    gSample = 0;
    bool ended[kTrackCount] = {};
    // fillBuffer runs the scheduler before a frame whenever samplesToNextEvent
    // has counted down to 0; between runs it only renders, so the frames in
    // between can be skipped in one step.
    for (;;) {
        advanceTracks();
        schedule.runs.push_back({gSample, gContext.samplesToNextEvent});
        for (uint32_t i = 0; i < kTrackCount; ++i) {
            if (!ended[i] && gTrackTable[i].ended != 0) {
                ended[i] = true;
                schedule.trackEnds[i] = gSample;
            }
        }
        if (gContext.songEnded != 0) break;
        gSample += gContext.samplesToNextEvent;
        gContext.samplesToNextEvent = 0;
    }
    schedule.endSample = gSample;
    gRecording = nullptr;
    gLaneEvents = saved;
    return schedule;
}
