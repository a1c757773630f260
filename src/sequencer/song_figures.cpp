#include "sequencer/song_figures.h"

#include <set>

#include "player/player_context.h"

namespace {

void countPatterns(const uint8_t* list, TrackFigures& figures) {
    std::set<uint16_t> distinct;
    for (; readWord(list) != 0; list += 2) {
        ++figures.patternRefs;
        distinct.insert(readWord(list));
    }
    figures.distinctPatterns = static_cast<uint32_t>(distinct.size());
}

void countSegments(const uint8_t* list, TrackFigures& figures) {
    for (uint16_t word; (word = readWord(list)) != 0; list += 2) {
        ++figures.segments;
        figures.ticks += word & 32767u;
        if (word & 0x8000u) {
            ++figures.holds;
        } else {
            ++figures.runs;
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
    figures.lastEventSample = static_cast<int64_t>(event.sample);
}

}  // namespace

uint64_t buffersPlayed(uint64_t endSample) {
    const uint64_t buffers = endSample / kBufferFrames + 1;
    return buffers < 2 ? 2 : buffers;
}

SongFigures songFigures(const SongView& song) {
    const SongSchedule schedule = recordSchedule(song);
    SongFigures figures{};
    for (uint32_t i = 0; i < kTrackCount; ++i) {
        figures.tracks[i].endSample = schedule.trackEnds[i];
        figures.tracks[i].lastEventSample = kNoEvent;
    }

    const uint8_t* list = songBytes(kSEQL);
    for (uint32_t i = 0; i < kNoteTrackCount; ++i) {
        countPatterns(list, figures.tracks[i]);
        while (readWord(list) != 0) list += 2;
        list += 2;
    }
    for (const LaneEvent& event : schedule.events) {
        countEvent(event, figures.tracks[4 * event.channel + event.lane]);
    }

    countSegments(songBytes(kSEGA), figures.tracks[24]);
    countSegments(songBytes(kSEGB), figures.tracks[25]);
    for (uint32_t i = kNoteTrackCount; i < kTrackCount; ++i) {
        // An automation track ticks every 1,102 samples from sample 0 and
        // ends at the tick after its last.
        TrackFigures& track = figures.tracks[i];
        if (track.ticks > 0) track.lastEventSample = static_cast<int64_t>(track.endSample - kAutomationTick);
    }

    figures.lastEventSample = kNoEvent;
    for (const TrackFigures& track : figures.tracks) {
        if (track.lastEventSample > figures.lastEventSample) figures.lastEventSample = track.lastEventSample;
    }
    figures.noteEvents = static_cast<uint32_t>(schedule.events.size());
    figures.schedulerRuns = static_cast<uint32_t>(schedule.runs.size());
    figures.endSample = schedule.endSample;
    figures.buffers = buffersPlayed(schedule.endSample);
    figures.frames = figures.buffers * kBufferFrames;
    figures.seconds = static_cast<double>(figures.frames) / kSampleRate;
    return figures;
}
