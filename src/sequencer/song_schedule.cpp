#include "sequencer/song_schedule.h"

#include <memory>

#include "sequencer/sequencer.h"

namespace {

// The sink that hands each lane event to the observer, stamped with the
// sample of the scheduler run that called it.
struct Forwarder {
    ScheduleObserver& observer;
    uint64_t sample;

    void record(uint32_t channel, uint32_t lane, LaneEventKind kind, uint32_t first, int32_t second) {
        observer.event({sample, channel, lane, kind, first, second});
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

// Keeps everything, for recordSchedule.
struct Recorder : ScheduleObserver {
    SongSchedule& schedule;
    explicit Recorder(SongSchedule& s) : schedule(s) {}
    void event(const LaneEvent& e) override { schedule.events.push_back(e); }
    void run(const SchedulerRun& r) override { schedule.runs.push_back(r); }
    void trackEnded(uint32_t track, uint64_t sample) override { schedule.trackEnds[track] = sample; }
};

bool trackEnded(const Sequencer& sequencer, uint32_t i) {
    return (i < kNoteTrackCount ? sequencer.notes[i].ended : sequencer.automation[i - kNoteTrackCount].ended) != 0;
}

}  // namespace

bool playSchedule(const SongView& song, ScheduleObserver& observer, uint64_t sampleLimit, uint64_t& endSample) {
    const auto sequencer = std::make_unique<Sequencer>();
    buildAutomationTable(sequencer->table, song);
    setUpTracks(*sequencer, song);

    Forwarder sink{observer, 0};
    Clock& clock = sequencer->clock;
    bool ended[kTrackCount] = {};
    // fillBuffer runs the scheduler before a frame whenever samplesToNextEvent
    // has counted down to 0; between runs it only renders, so the frames in
    // between can be skipped in one step.
    bool songEnded = false;
    for (;;) {
        advanceTracks(*sequencer, sink);
        observer.run({sink.sample, clock.samplesToNextEvent});
        for (uint32_t i = 0; i < kTrackCount; ++i) {
            if (!ended[i] && trackEnded(*sequencer, i)) {
                ended[i] = true;
                observer.trackEnded(i, sink.sample);
            }
        }
        songEnded = clock.songEnded != 0;
        if (songEnded || sink.sample >= sampleLimit) break;
        sink.sample += clock.samplesToNextEvent;
        clock.samplesToNextEvent = 0;
    }
    endSample = sink.sample;
    return songEnded;
}

SongSchedule recordSchedule(const SongView& song) {
    SongSchedule schedule{};
    Recorder recorder(schedule);
    playSchedule(song, recorder, UINT64_MAX, schedule.endSample);
    return schedule;
}
