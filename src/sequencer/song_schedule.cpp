#include "sequencer/song_schedule.h"

#include <memory>

#include "sequencer/sequencer.h"

namespace {

// The sink that writes each lane event into the schedule, stamped with the
// sample of the scheduler run that called it.
struct Recorder {
    SongSchedule& schedule;
    uint64_t sample;

    void record(uint32_t channel, uint32_t lane, LaneEventKind kind, uint32_t first, int32_t second) {
        schedule.events.push_back({sample, channel, lane, kind, first, second});
    }
    void noteOn(uint32_t channel, uint32_t lane, uint32_t note, uint32_t velocity) {
        record(channel, lane, LaneEventKind::noteOn, note, static_cast<int32_t>(velocity));
    }
    void noteOff(uint32_t channel, uint32_t lane) { record(channel, lane, LaneEventKind::noteOff, 0, 0); }
    void setParam(uint32_t channel, uint32_t lane, uint32_t index, int32_t value) {
        record(channel, lane, LaneEventKind::setParam, index, value);
    }
    void loadPreset(uint32_t channel, uint32_t lane, uint32_t index) {
        record(channel, lane, LaneEventKind::loadPreset, index, 0);
    }
};

bool trackEnded(const Sequencer& sequencer, uint32_t i) {
    return (i < kNoteTrackCount ? sequencer.notes[i].ended : sequencer.automation[i - kNoteTrackCount].ended) != 0;
}

}  // namespace

SongSchedule recordSchedule(const SongView& song) {
    SongSchedule schedule{};
    const auto sequencer = std::make_unique<Sequencer>();
    buildAutomationTable(sequencer->table, song);
    setUpTracks(*sequencer, song);

    Recorder recorder{schedule, 0};
    Clock& clock = sequencer->clock;
    bool ended[kTrackCount] = {};
    // fillBuffer runs the scheduler before a frame whenever samplesToNextEvent
    // has counted down to 0; between runs it only renders, so the frames in
    // between can be skipped in one step.
    for (;;) {
        advanceTracks(*sequencer, recorder);
        schedule.runs.push_back({recorder.sample, clock.samplesToNextEvent});
        for (uint32_t i = 0; i < kTrackCount; ++i) {
            if (!ended[i] && trackEnded(*sequencer, i)) {
                ended[i] = true;
                schedule.trackEnds[i] = recorder.sample;
            }
        }
        if (clock.songEnded != 0) break;
        recorder.sample += clock.samplesToNextEvent;
        clock.samplesToNextEvent = 0;
    }
    schedule.endSample = recorder.sample;
    return schedule;
}
