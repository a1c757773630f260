#include "sequencer/song_schedule.h"

#include "player/player_context.h"
#include "sequencer/automation.h"

namespace {

// The lane operations are plain function pointers, so the recorders find the
// observer and the current sample here.
ScheduleObserver* gObserver = nullptr;
uint64_t gSample = 0;

void record(uint32_t channel, uint32_t lane, LaneEventKind kind, uint32_t first, int32_t second) {
    gObserver->event({gSample, channel, lane, kind, first, second});
}

struct Recorder : ScheduleObserver {
    SongSchedule& schedule;
    explicit Recorder(SongSchedule& s) : schedule(s) {}
    void event(const LaneEvent& e) override { schedule.events.push_back(e); }
    void run(const SchedulerRun& r) override { schedule.runs.push_back(r); }
    void trackEnded(uint32_t track, uint64_t sample) override { schedule.trackEnds[track] = sample; }
};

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

bool playSchedule(const SongView& song, ScheduleObserver& observer, uint64_t sampleLimit, uint64_t& endSample) {
    gSong = song;
    zeroFill(&gContext, sizeof gContext);
    buildAutomationTable();
    setUpTracks();

    const LaneEvents saved = gLaneEvents;
    gLaneEvents = {recordNoteOn, recordNoteOff, recordSetParam, recordLoadPreset};
    gObserver = &observer;
    gSample = 0;
    bool ended[kTrackCount] = {};
    // fillBuffer runs the scheduler before a frame whenever samplesToNextEvent
    // has counted down to 0; between runs it only renders, so the frames in
    // between can be skipped in one step.
    bool songEnded = false;
    for (;;) {
        advanceTracks();
        observer.run({gSample, gContext.samplesToNextEvent});
        for (uint32_t i = 0; i < kTrackCount; ++i) {
            if (!ended[i] && gTrackTable[i].ended != 0) {
                ended[i] = true;
                observer.trackEnded(i, gSample);
            }
        }
        songEnded = gContext.songEnded != 0;
        if (songEnded || gSample >= sampleLimit) break;
        gSample += gContext.samplesToNextEvent;
        gContext.samplesToNextEvent = 0;
    }
    endSample = gSample;
    gObserver = nullptr;
    gLaneEvents = saved;
    return songEnded;
}

SongSchedule recordSchedule(const SongView& song) {
    SongSchedule schedule{};
    Recorder recorder(schedule);
    playSchedule(song, recorder, UINT64_MAX, schedule.endSample);
    return schedule;
}
