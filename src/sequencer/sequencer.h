#pragma once
// The sequencer part of the engine: 24 note tracks, the two automation
// tracks, the clock that says when the scheduler runs next, the automation
// table and the targets the automation tracks hand to the vocoder.
#include <cstdint>

#include "sequencer/note_track.h"
#include "sequencer/tracks.h"
#include "song/song_view.h"

struct Sequencer {
    Clock clock;
    NoteTrack notes[kNoteTrackCount];
    AutomationTrack automation[kAutomationTrackCount];
    BusTargets busTargets[kAutomationTrackCount];
    const uint8_t* patternArea;
    AutomationTable table;
};

// Decodes the song's keyframes into the automation table.
void buildAutomationTable(AutomationTable& table, const SongView& song);
// The same into a table that is zero already (see startZeroEngine): rows no
// keyframe reaches are left untouched.
void buildZeroAutomationTable(AutomationTable& table, const SongView& song);
// Clears the clock and the tracks and points every track at the start of
// its list.
void setUpTracks(Sequencer& sequencer, const SongView& song);
// One tick of an automation track: writes its bus's targets and gate.
void stepAutomationTrack(AutomationTrack& track, const AutomationTable& table, BusTargets& targets);

constexpr uint32_t kNoEventDue = 2147483647u;

// One scheduler run: counts every live track down by the interval that has
// passed, steps those that are due (note tracks first, in lane order, then
// the automation tracks) and sets the clock to the nearest next event. Once
// every track has ended the song has ended, and the clock stands at 0.
template <class Sink>
void advanceTracks(Sequencer& sequencer, Sink& sink) {
    Clock& clock = sequencer.clock;
    if (clock.songEnded != 0) {
        clock.samplesToNextEvent = 0;
        clock.lastInterval = 0;
        return;
    }
    uint32_t songEnded = 0xFFFFFFFFu;
    uint32_t nearest = kNoEventDue;
    // Exactly lastInterval samples have passed since the previous run, so a
    // due track reaches 0 and none goes below.
    for (NoteTrack& track : sequencer.notes) {
        if (track.ended == 0) {
            track.countdown -= clock.lastInterval;
            if (track.countdown == 0) stepNoteTrack(track, sequencer.patternArea, sink);
        }
        if (track.ended == 0 && track.countdown < nearest) nearest = track.countdown;
        songEnded &= track.ended;
    }
    for (uint32_t i = 0; i < kAutomationTrackCount; ++i) {
        AutomationTrack& track = sequencer.automation[i];
        if (track.ended == 0) {
            track.countdown -= clock.lastInterval;
            if (track.countdown == 0) stepAutomationTrack(track, sequencer.table, sequencer.busTargets[i]);
        }
        if (track.ended == 0 && track.countdown < nearest) nearest = track.countdown;
        songEnded &= track.ended;
    }
    clock.songEnded = songEnded;
    clock.samplesToNextEvent = nearest;
    clock.lastInterval = nearest;
}
