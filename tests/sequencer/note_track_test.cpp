/*
 * Plays one-pattern songs through the fixture and compares the recorded lane events as text, to
 * check how note tracks decode delays, command fields and chains of patterns. A delay of d puts
 * the next event d × kTick samples later, and note and velocity fields come out as a base plus a
 * value of the stated bit width.
 */
#include <gtest/gtest.h>

#include "schedule_fixture.h"

using Events = std::vector<std::string>;

namespace {

// A delay and whether the pattern writes it in the long form; small delays appear in both forms.
struct DelayCase {
    uint32_t delay;
    bool longForm;
};

const DelayCase kDelayCases[] = {
    {0, false}, {1, false}, {31, false},          // short form
    {0, true},  {31, true}, {32, true},           // long form, including 32 followed by ten zero bits
    {1023, true}, {1024, true}, {4736, true},
    {32766, true},                                // 63 then 1,022: the longest delay
};

std::string at(uint64_t sample, const char* rest) {
    std::ostringstream s;
    s << '@' << sample << ' ' << rest;
    return s.str();
}

}  // namespace

TEST(NoteTrack, DelayIsTheTimeToTheNextEvent) {
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(testing::Message() << c.delay << (c.longForm ? " long" : " short"));
        SongBuilder song;
        // Note and velocity bases of 0 with 7-bit fields, wide enough for 60 and 100.
        PatternWriter pattern(0, 7, 0, 7);
        pattern.longDelays(c.longForm).noteOn(60, 100, c.delay).noteOff(0);
        song.setSequence(0, 0, {song.addPattern(pattern)});
        const PlayedSong played = play(song);
        // For example a delay of 31 puts the note-off at 31 × 1,378 = 42,718.
        const uint64_t next = c.delay * kTick;
        EXPECT_EQ(describe(played.schedule.events), (Events{"@0 0.0 on 60 100", at(next, "0.0 off")}));
        // The note-off's delay of 0 leads straight to the end of the list.
        EXPECT_EQ(played.schedule.trackEnds[0], next);
    }
}

TEST(NoteTrack, CommandsCarryTheirFields) {
    struct Case {
        const char* name;
        PatternWriter pattern;
        Events expected;
    };
    // Expected samples follow the delays: commands with delay 0 share sample 0, a delay of 1 moves
    // the next note to 1,378 and a delay of 3 moves the note-off to 4,134; the wide case sums 255
    // + 0x1FFFFFF = 33,554,686 and 255 + 12,345 = 12,600.
    const std::vector<Case> cases = {
        {"both widths 0 play the bases", PatternWriter(40, 0, 90, 0).noteOn(40, 90, 1), {"@0 0.0 on 40 90"}},
        {"note bits are read before velocity bits",
         PatternWriter(31, 5, 6, 6).noteOn(31 + 17, 6 + 63, 1).noteOn(31, 6, 1),
         {"@0 0.0 on 48 69", "@1378 0.0 on 31 6"}},
        {"notes and velocities are not reduced to 8 bits",
         PatternWriter(255, 25, 255, 25).noteOn(255 + 0x1FFFFFF, 255 + 12345, 1),
         {"@0 0.0 on 33554686 12600"}},
        {"parameter values are signed bytes",
         PatternWriter(0, 0, 0, 0).setParam(0, -128, 0).setParam(10, 127, 0).setParam(15, -1, 1),
         {"@0 0.0 param 0 -128", "@0 0.0 param 10 127", "@0 0.0 param 15 -1"}},
        {"preset indices pass as read", PatternWriter(0, 0, 0, 0).loadPreset(14, 0).loadPreset(15, 2),
         {"@0 0.0 preset 14", "@0 0.0 preset 15"}},
        {"a preset, a parameter and a note at one sample",
         PatternWriter(60, 4, 100, 0).loadPreset(3, 0).setParam(4, 12, 0).noteOn(65, 100, 3).noteOff(1),
         {"@0 0.0 preset 3", "@0 0.0 param 4 12", "@0 0.0 on 65 100", "@4134 0.0 off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongBuilder song;
        song.setSequence(0, 0, {song.addPattern(c.pattern)});
        EXPECT_EQ(describe(play(song).schedule.events), c.expected);
    }
}

TEST(NoteTrack, PatternsFollowEachOtherWithinOneStep) {
    SongBuilder song;
    const uint16_t first = song.addPattern(PatternWriter(60, 4, 100, 0).noteOn(61, 100, 2));
    const uint16_t empty = song.addPattern(PatternWriter(0, 0, 0, 0));
    const uint16_t second = song.addPattern(PatternWriter(70, 4, 50, 0).noteOff(0).noteOn(72, 50, 3));
    // The same pattern may come back; an empty pattern takes no time.
    song.setSequence(2, 1, {first, empty, second, first});
    const PlayedSong played = play(song);
    // The first pattern's delay of 2 ends at 2,756, where the second pattern opens with its
    // note-off; its delay of 3 brings the repeated first pattern in at 6,890.
    EXPECT_EQ(describe(played.schedule.events), (Events{
                                                    "@0 2.1 on 61 100",
                                                    "@2756 2.1 off",
                                                    "@2756 2.1 on 72 50",
                                                    "@6890 2.1 on 61 100",
                                                }));
    // Track 9 is channel 2, lane 1, and ends one delay of 2 ticks after its last note-on, at
    // 9,646.
    EXPECT_EQ(played.schedule.trackEnds[9], 6890 + 2 * kTick);
}
