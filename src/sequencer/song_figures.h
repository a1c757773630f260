#pragma once
// The figures of a song, found by playing its sequencer without audio.
#include <cstdint>

#include "sequencer/song_schedule.h"

constexpr int64_t kNoEvent = -1;

struct TrackFigures {
    uint64_t endSample;       // the sample of the scheduler run in which the track ended
    int64_t lastEventSample;  // its last note event or automation tick, or kNoEvent
    // Note tracks.
    uint32_t noteOns;
    uint32_t noteOffs;
    uint32_t paramSets;
    uint32_t presetLoads;
    uint32_t patternRefs;
    uint32_t distinctPatterns;
    // Automation tracks.
    uint32_t segments;
    uint32_t holds;
    uint32_t runs;
    uint32_t ticks;
};

struct SongFigures {
    TrackFigures tracks[kTrackCount];
    // The whole song: every count summed over the tracks (except distinct
    // patterns, counted once across all lists), the sample of the run that
    // ended the song and the last event of any track.
    TrackFigures song;
    uint32_t schedulerRuns;
    uint64_t buffers;  // audio buffers the player queues
    uint64_t frames;   // frames it plays: buffers × 8,816
    double seconds;    // frames / 44,100
};

// The number of buffers the player queues for a song whose last track ends
// at endSample: the buffer that holds that frame is completed, and the two
// first buffers are queued whatever happens.
uint64_t buffersPlayed(uint64_t endSample);

SongFigures songFigures(const SongView& song);
