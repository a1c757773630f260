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
    bool complete;     // false: stopped at the sample limit before the song ended
    uint64_t buffers;  // audio buffers the player queues
    uint64_t frames;   // frames it plays: buffers × 8,816
    double seconds;    // frames / 44,100
};

// The number of buffers the player queues for a song whose last track ends
// at endSample: the buffer that holds that frame is completed, and the two
// first buffers are queued whatever happens.
uint64_t buffersPlayed(uint64_t endSample);

// The tools follow a song for at most 2^31 samples (13.5 hours): a few
// bytes of image can ask for years, and figures cost time with every run.
constexpr uint64_t kFollowedSamples = uint64_t{1} << 31;

// Plays the sequencer to the song's end, or to its first scheduler run at or
// past `sampleLimit`: work in proportion to the samples played, memory the
// same for every song.
SongFigures songFigures(const SongView& song, uint64_t sampleLimit = UINT64_MAX);
