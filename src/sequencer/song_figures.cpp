/*
 * Collects a song's figures in two passes. First, playSchedule runs the sequencer while a local
 * observer counts each lane event, scheduler run and track end into per-track figures. Then the
 * sequence and segment lists are walked directly to count pattern references and segments. Each
 * automation track's last tick comes from its end sample. The tracks are summed into the song
 * total, and the end sample sets the buffers, frames and seconds played.
 */
#include "sequencer/song_figures.h"

#include <set>


namespace {

// Counts one sequence list and returns the start of the next.
const uint8_t* countPatterns(const uint8_t* list, TrackFigures& figures, std::set<uint16_t>& inSong) {
    // distinct counts this list alone; inSong collects patterns across every list for the song's
    // total.
    std::set<uint16_t> distinct;
    // Stops at the 0 word that closes the list and returns the word after it, so successive calls
    // walk the lists back to back.
    for (; readWord(list) != 0; list += 2) {
        ++figures.patternRefs;
        distinct.insert(readWord(list));
        inSong.insert(readWord(list));
    }
    figures.distinctPatterns = static_cast<uint32_t>(distinct.size());
    return list + 2;
}

void countSegments(const uint8_t* list, TrackFigures& figures) {
    for (uint16_t word; (word = readWord(list)) != kListEnd; list += 2) {
        ++figures.segments;
        // Ticks add up bits 0 to 14 of each segment word; for example, the hold word 0x8005 adds
        // 5.
        figures.ticks += word & kSegmentTicksMask;
        if (word & kHoldSegment) {
            ++figures.holds;
        } else {
            ++figures.runs;
            // A run word is followed by its first row, which is skipped here; a hold takes one
            // word.
            list += 2;
        }
    }
}

void countEvent(const LaneEvent& event, TrackFigures& figures) {
    switch (event.kind) {
        case LaneEventKind::noteOn: ++figures.noteOns; break;
        case LaneEventKind::noteOff: ++figures.noteOffs; break;
        case LaneEventKind::setParam: ++figures.paramSets; break;
        case LaneEventKind::loadPreset: ++figures.presetLoads; break;
    }
    // Events come in play order, so the last one counted leaves the track's last event sample.
    figures.lastEventSample = static_cast<int64_t>(event.sample);
}

void addTrack(const TrackFigures& track, TrackFigures& song) {
    song.noteOns += track.noteOns;
    song.noteOffs += track.noteOffs;
    song.paramSets += track.paramSets;
    song.presetLoads += track.presetLoads;
    song.patternRefs += track.patternRefs;
    song.segments += track.segments;
    song.holds += track.holds;
    song.runs += track.runs;
    song.ticks += track.ticks;
    // The song keeps the latest event of any track; kNoEvent (-1) loses to every real sample.
    // distinctPatterns and endSample are not summed here.
    if (track.lastEventSample > song.lastEventSample) song.lastEventSample = track.lastEventSample;
}

}  // namespace

uint64_t buffersPlayed(uint64_t endSample) {
    // For example, endSample 8,815 gives 0 + 1 = 1, which is raised to 2; endSample 20,000 gives 2
    // + 1 = 3.
    const uint64_t buffers = endSample / kBufferFrames + 1;
    return buffers < 2 ? 2 : buffers;
}

SongFigures songFigures(const SongView& song, uint64_t sampleLimit) {
    SongFigures figures{};
    // kNoEvent stays in place until an event or an automation tick is counted.
    for (TrackFigures& track : figures.tracks) track.lastEventSample = kNoEvent;
    // The events are counted as the sequencer plays them, never kept.
    struct Counter : ScheduleObserver {
        SongFigures& figures;
        explicit Counter(SongFigures& f) : figures(f) {}
        // The track index comes from the channel and lane; for example, lane 3 of channel 5 is
        // track 23.
        void event(const LaneEvent& e) override { countEvent(e, figures.tracks[kLanesPerChannel * e.channel + e.lane]); }
        void run(const SchedulerRun&) override { ++figures.schedulerRuns; }
        void trackEnded(uint32_t track, uint64_t sample) override { figures.tracks[track].endSample = sample; }
    } counter(figures);
    uint64_t endSample = 0;
    // complete is false when playSchedule stopped at sampleLimit before every track had ended.
    figures.complete = playSchedule(song, counter, sampleLimit, endSample);

    std::set<uint16_t> patternsInSong;
    const uint8_t* list = songBytes(song, kSEQL);
    for (uint32_t i = 0; i < kNoteTrackCount; ++i) {
        list = countPatterns(list, figures.tracks[i], patternsInSong);
    }

    countSegments(songBytes(song, kSEGA), figures.tracks[kNoteTrackCount]);
    countSegments(songBytes(song, kSEGB), figures.tracks[kNoteTrackCount + 1]);
    for (uint32_t i = kNoteTrackCount; i < kTrackCount; ++i) {
        // An automation track ticks every 1,102 samples from sample 0 and
        // ends at the tick after its last.
        TrackFigures& track = figures.tracks[i];
        // For example, a track that ended in the run at sample 5,510 had its last tick at 4,408. A
        // track with no ticks keeps kNoEvent.
        if (track.ticks > 0) track.lastEventSample = static_cast<int64_t>(track.endSample - kAutomationTick);
    }

    figures.song.lastEventSample = kNoEvent;
    for (const TrackFigures& track : figures.tracks) addTrack(track, figures.song);
    figures.song.distinctPatterns = static_cast<uint32_t>(patternsInSong.size());
    figures.song.endSample = endSample;
    figures.buffers = buffersPlayed(endSample);
    figures.frames = figures.buffers * kBufferFrames;
    // For example, 3 buffers are 26,448 frames, which is about 0.6 seconds.
    figures.seconds = static_cast<double>(figures.frames) / kSampleRate;
    return figures;
}
