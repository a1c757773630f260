/*
 * Checks how the sequencer orders and spaces its tracks, using fixture schedules that list each
 * run's start sample and samples to the next event, the lane events and each track's end. Some
 * tests drive a Sequencer directly with a sink object that receives lane events, so the clock and
 * the bus targets can be read between calls of advanceTracks. Note tracks are indexed 4 × channel
 * + lane, with 24 and 25 for buses A and B.
 */
#include <gtest/gtest.h>

#include <memory>

#include "schedule_fixture.h"
#include "sequencer/sequencer.h"

using Events = std::vector<std::string>;
using Runs = std::vector<std::pair<uint64_t, uint32_t>>;

namespace {

// The interval reported once no track is due, the largest signed 32-bit value.
constexpr uint32_t kNever = 2147483647u;

// A sink that ignores every lane event.
struct Silent {
    void noteOn(uint32_t, uint32_t, uint32_t, uint32_t) {}
    void noteOff(uint32_t, uint32_t) {}
    void setParam(uint32_t, uint32_t, uint32_t, int32_t) {}
    void loadPreset(uint32_t, uint32_t, uint32_t) {}
};

// Reduces each run to its start sample and its interval, so whole schedules compare as one vector.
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

    // The same empty song driven by hand: the first advance ends the song and reports kNever in
    // both counters.
    const auto sequencer = std::make_unique<Sequencer>();
    setUpTracks(*sequencer, played.tables.view());
    const Clock& clock = sequencer->clock;
    Silent sink;
    advanceTracks(*sequencer, sink);
    EXPECT_EQ(clock.songEnded, 0xFFFFFFFFu);
    EXPECT_EQ(clock.samplesToNextEvent, kNever);
    EXPECT_EQ(clock.lastInterval, kNever);
    // A run after the end only clears the counters.
    advanceTracks(*sequencer, sink);
    EXPECT_EQ(clock.songEnded, 0xFFFFFFFFu);
    EXPECT_EQ(clock.samplesToNextEvent, 0u);
    EXPECT_EQ(clock.lastInterval, 0u);
}

TEST(Scheduler, DueTracksFireInTableOrder) {
    SongBuilder song;
    const uint16_t p = song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 2).noteOff(1));
    song.setSequence(5, 3, {p});
    song.setSequence(1, 0, {p});
    song.setSequence(0, 1, {p});
    song.setSequence(0, 0, {p});
    const PlayedSong played = play(song);
    // Tracks set up in scrambled order still fire in index order, 0, 1, 4 and 23, at each shared
    // sample.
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
    song.setSegments(1, {kHoldSegment | 3});
    const PlayedSong played = play(song);
    // Each interval reaches the nearest due track that has not ended: once track 0 ends at 1,378,
    // bus B's tick at 2,204 gives 826, and from 3,306 track 14 is 6,890 − 3,306 = 3,584 away.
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
    // Bus A has no segments and ends at sample 0.
    EXPECT_EQ(played.schedule.trackEnds[24], 0u);
    EXPECT_EQ(played.schedule.trackEnds[25], 3306u);
    EXPECT_EQ(played.schedule.endSample, 6890u);
}

namespace {

// Notes what bus A's targets held whenever a note track acted.
struct GateWatcher : Silent {
    // Bus A's targets are read through this reference on every note-on, in the middle of an
    // advance.
    const BusTargets& busA;
    std::vector<uint32_t> freshSeen;
    explicit GateWatcher(const BusTargets& targets) : busA(targets) {}
    void noteOn(uint32_t, uint32_t, uint32_t, uint32_t) { freshSeen.push_back(busA.fresh); }
};

}  // namespace

TEST(Scheduler, AutomationTracksFireAfterTheNoteTracks) {
    SongBuilder song;
    song.setSequence(5, 3, {song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 1))});
    song.setSegments(0, {kHoldSegment | 1});
    const SongTables tables = song.tables();
    const auto sequencer = std::make_unique<Sequencer>();
    buildAutomationTable(sequencer->table, tables.view());
    setUpTracks(*sequencer, tables.view());
    GateWatcher watcher(sequencer->busTargets[0]);
    advanceTracks(*sequencer, watcher);
    // The note-on at sample 0 saw targets not yet fresh, so bus A's hold had not fired; after the
    // advance they are fresh and carry -0.0011, the value the automation tests expect for a
    // closing tone gate.
    EXPECT_EQ(watcher.freshSeen, std::vector<uint32_t>{0});
    EXPECT_EQ(sequencer->busTargets[0].fresh, 1u);
    EXPECT_EQ(sequencer->busTargets[0].gate, -0.0011f);
}

TEST(Scheduler, EachTrackKeepsItsOwnTimeAmongOthers) {
    struct Part {
        uint32_t channel;
        uint32_t lane;
        PatternWriter pattern;
    };
    // The parts mix short and long delays, delays of 0 and a parameter change followed by 1,200
    // ticks, so their event times interleave.
    const std::vector<Part> parts = {
        {0, 0, PatternWriter(60, 3, 90, 0).noteOn(61, 90, 3).noteOff(0).noteOn(67, 90, 40).noteOff(5)},
        {1, 1, PatternWriter(40, 0, 70, 0).noteOn(40, 70, 1).noteOff(1).noteOn(40, 70, 1).noteOff(2)},
        {3, 1, PatternWriter(0, 0, 0, 0).longDelays(true).setParam(1, 9, 1200).loadPreset(4, 0).noteOff(7)},
        {5, 3, PatternWriter(50, 5, 10, 6).noteOn(81, 73, 0).noteOn(50, 10, 31).noteOff(32)},
    };
    SongBuilder together;
    for (const Part& p : parts) {
        const uint16_t offset = together.addPattern(p.pattern);
        // Each part's pattern plays twice in its own track.
        together.setSequence(p.channel, p.lane, {offset, offset});
    }
    // Bus A holds for 5 ticks, then runs for 20 ticks from row 3, 25 ticks in all.
    together.setSegments(0, {kHoldSegment | 5, 20, 3});
    const PlayedSong all = play(together);

    for (const Part& p : parts) {
        SCOPED_TRACE(testing::Message() << p.channel << "." << p.lane);
        SongBuilder alone;
        const uint16_t offset = alone.addPattern(p.pattern);
        alone.setSequence(p.channel, p.lane, {offset, offset});
        const PlayedSong solo = play(alone);
        Events mine;
        // Only this part's events are kept, in recorded order, so the other tracks and the bus
        // must be shown not to shift them.
        for (const LaneEvent& e : all.schedule.events) {
            if (e.channel == p.channel && e.lane == p.lane) mine.push_back(describe(e));
        }
        EXPECT_EQ(mine, describe(solo.schedule.events));
        const uint32_t track = 4 * p.channel + p.lane;
        EXPECT_EQ(all.schedule.trackEnds[track], solo.schedule.trackEnds[track]);
    }
    // 25 ticks of 1,102 samples end bus A at 27,550.
    EXPECT_EQ(all.schedule.trackEnds[24], 25 * 1102u);
}
