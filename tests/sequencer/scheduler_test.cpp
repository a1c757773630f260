#include <gtest/gtest.h>

#include "effects/vocoder.h"
#include "player/player_context.h"
#include "schedule_fixture.h"
#include "sequencer/automation.h"

using Events = std::vector<std::string>;
using Runs = std::vector<std::pair<uint64_t, uint32_t>>;

namespace {

constexpr uint32_t kNever = 2147483647u;

Runs runsOf(const SongSchedule& schedule) {
    Runs runs;
    for (const SchedulerRun& r : schedule.runs) runs.emplace_back(r.sample, r.samplesToNextEvent);
    return runs;
}

}  // namespace

TEST(Scheduler, EmptySongEndsInTheFirstRun) {
    const PlayedSong played = play(SongBuilder());
    EXPECT_TRUE(played.schedule.events.empty());
    EXPECT_EQ(runsOf(played.schedule), (Runs{{0, kNever}}));
    EXPECT_EQ(played.schedule.endSample, 0u);
    for (uint64_t end : played.schedule.trackEnds) EXPECT_EQ(end, 0u);
    EXPECT_EQ(gContext.songEnded, 0xFFFFFFFFu);
    EXPECT_EQ(gContext.samplesToNextEvent, kNever);
    EXPECT_EQ(gContext.lastInterval, kNever);

    // A run after the end only clears the counters.
    advanceTracks();
    EXPECT_EQ(gContext.songEnded, 0xFFFFFFFFu);
    EXPECT_EQ(gContext.samplesToNextEvent, 0u);
    EXPECT_EQ(gContext.lastInterval, 0u);
}

TEST(Scheduler, DueTracksFireInTableOrder) {
    SongBuilder song;
    const uint16_t p = song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 2).noteOff(1));
    song.setSequence(5, 3, {p});
    song.setSequence(1, 0, {p});
    song.setSequence(0, 1, {p});
    song.setSequence(0, 0, {p});
    const PlayedSong played = play(song);
    EXPECT_EQ(describe(played.schedule.events), (Events{
                                                    "@0 0.0 on 60 100",
                                                    "@0 0.1 on 60 100",
                                                    "@0 1.0 on 60 100",
                                                    "@0 5.3 on 60 100",
                                                    "@2756 0.0 off",
                                                    "@2756 0.1 off",
                                                    "@2756 1.0 off",
                                                    "@2756 5.3 off",
                                                }));
}

TEST(Scheduler, EndedTrackNoLongerLimitsTheInterval) {
    SongBuilder song;
    song.setSequence(0, 0, {song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 1))});
    song.setSequence(3, 2, {song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 5).noteOff(0))});
    // Bus B holds for 3 automation ticks: runs at 0, 1,102 and 2,204, ended at 3,306.
    song.setSegments(1, {0x8000 | 3});
    const PlayedSong played = play(song);
    EXPECT_EQ(runsOf(played.schedule), (Runs{
                                           {0, 1102},
                                           {1102, 276},   // track 0 is due at 1,378
                                           {1378, 826},   // track 0 has ended: bus B is next
                                           {2204, 1102},
                                           {3306, 3584},  // bus B has ended: track 14 is due at 6,890
                                           {6890, kNever},
                                       }));
    EXPECT_EQ(played.schedule.trackEnds[0], 1378u);
    EXPECT_EQ(played.schedule.trackEnds[14], 6890u);
    EXPECT_EQ(played.schedule.trackEnds[24], 0u);
    EXPECT_EQ(played.schedule.trackEnds[25], 3306u);
    EXPECT_EQ(played.schedule.endSample, 6890u);
}

namespace {

// What bus A's tone gate held when each note track acted at sample 0.
std::vector<float> gGateSeen;
void noteOnSeeingTheGate(uint32_t, uint32_t, uint32_t, uint32_t) {
    gGateSeen.push_back(gVocoderShared.toneLevelSlope[0]);
}
void ignoreNoteOff(uint32_t, uint32_t) {}
void ignoreSetParam(uint32_t, uint32_t, uint32_t, int32_t) {}
void ignoreLoadPreset(uint32_t, uint32_t, uint32_t) {}

}  // namespace

TEST(Scheduler, AutomationTracksFireAfterTheNoteTracks) {
    SongBuilder song;
    song.setSequence(5, 3, {song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 1))});
    song.setSegments(0, {0x8000 | 1});
    const SongTables tables = song.tables();
    gSong = tables.view();
    zeroFill(&gContext, sizeof gContext);
    zeroFill(&gVocoderShared, sizeof gVocoderShared);
    buildAutomationTable();
    setUpTracks();
    const LaneEvents saved = gLaneEvents;
    gLaneEvents = {noteOnSeeingTheGate, ignoreNoteOff, ignoreSetParam, ignoreLoadPreset};
    gGateSeen.clear();
    advanceTracks();
    gLaneEvents = saved;
    EXPECT_EQ(gGateSeen, std::vector<float>{0.0f});
    EXPECT_EQ(gVocoderShared.toneLevelSlope[0], -0.0011f);
}
