#pragma once
// Plays the sequencer of a song from start to end without rendering audio:
// the note tracks' lane operations are recorded instead of played, and the
// scheduler runs at the samples at which fillBuffer would run it.
#include <cstdint>
#include <vector>

#include "song/song_view.h"

enum class LaneEventKind : uint8_t { noteOn, noteOff, setParam, loadPreset };

// One lane operation as a note track called it. For a note-on `first` is the
// note and `second` the velocity; for a parameter set the index and the
// value; for a preset load `first` is the preset index.
struct LaneEvent {
    uint64_t sample;
    uint32_t channel;
    uint32_t lane;
    LaneEventKind kind;
    uint32_t first;
    int32_t second;
};

// One scheduler run: its sample and the samples it lets pass before the next.
struct SchedulerRun {
    uint64_t sample;
    uint32_t samplesToNextEvent;
};

struct SongSchedule {
    std::vector<LaneEvent> events;       // in the order they were called
    std::vector<SchedulerRun> runs;      // every scheduler run, the last one ending the song
    uint64_t trackEnds[kTrackCount];     // the sample of the run in which each track ended
    uint64_t endSample;                  // the sample of the run that ended the song
};

// Receives what the sequencer does as it plays, one call at a time, so that
// figures of a song of any length take no memory that grows with it.
struct ScheduleObserver {
    virtual ~ScheduleObserver() = default;
    virtual void event(const LaneEvent&) {}
    virtual void run(const SchedulerRun&) {}
    virtual void trackEnded(uint32_t /*track*/, uint64_t /*sample*/) {}
};

// Sets up a sequencer of its own for the song and runs the scheduler until
// every track has ended, or until the first run at or past `sampleLimit`;
// returns whether the song ended, with `endSample` the sample of its last run
// (the song's end, or the run that stopped at the limit). No engine is touched.
bool playSchedule(const SongView& song, ScheduleObserver& observer, uint64_t sampleLimit, uint64_t& endSample);

// Sets up a sequencer of its own for the song and runs the scheduler until
// every track has ended. No engine is touched.
SongSchedule recordSchedule(const SongView& song);
