// Times written in bars and beats, tempos and step cycles land on the ticks
// the same song written in ticks uses.
#include <gtest/gtest.h>

#include "compile_helpers.h"

namespace {

const char kInstrument[] = "instrument a\n  osc0.gain 0.5\nend\n";

// A song whose master level changes at `time`, with `grid` statements first.
std::string masterAt(const std::string& grid, const std::string& time) {
    return grid + "\n" + kInstrument + "pattern p\n  load a C-4 ~64\nend\ntrack 0 0 p\nmaster\n  at 0 level 1\n  at " +
           time + " level 0.5\nend\nvocoder A\n  at " + time + "\n  rows 0..3\nend\n";
}

}  // namespace

TEST(MusicalTime, BarsAndBeatsMeetTheTicksOfTheSameSong) {
    struct Case {
        const char* grid;
        const char* bars;
        int noteTicks;        // what the bar time means on the note tracks
        int automationTicks;  // and on the vocoder's, at the same sample
    };
    const Case cases[] = {
        {"", "bar 2", 64, 80},
        {"tempo 120", "3:3", 160, 200},
        {"meter 3/4", "bar 2", 48, 60},
        {"meter 6/8\ntempo 160", "2:4", 54, 68},     // 3 ticks a sixteenth; 54 x 1378 / 1102 = 67.5
        {"step 4 4 5", "1:2", 17, 21},                // the first beat is steps of 4, 4, 5 and 4
        {"step 4 4 5", "1:2.5", 26, 33},              // half a beat later: 4 + 5 more ticks
        {"meter 3/4\ntempo 80", "bar 3", 144, 180},   // a sixteenth of 6 ticks
    };
    for (const Case& c : cases) {
        CompileResult bars = compileText(masterAt(c.grid, c.bars));
        ASSERT_TRUE(bars.ok) << c.grid << " / " << c.bars << "\n" << bars.messages();
        std::string ticks = masterAt(c.grid, std::to_string(c.noteTicks));
        ticks = ticks.substr(0, ticks.find("vocoder A")) + "vocoder A\n  at " + std::to_string(c.automationTicks) +
                "\n  rows 0..3\nend\n";
        CompileResult plain = compileText(ticks);
        ASSERT_TRUE(plain.ok) << plain.messages();
        EXPECT_TRUE(bars.image == plain.image) << c.grid << " / " << c.bars;
    }
}

TEST(MusicalTime, StepCyclesAndTempoSetTheLengthOfEveryLine) {
    // Three steps of the cycle 4 4 5 last 13 ticks; the next three start the cycle over within the pattern.
    const std::string tail = std::string(kInstrument) + "track 0 0 p\n";
    CompileResult cycle = compileText("step 4 4 5\n" + tail + "pattern p\n  load a C-4 ~3\n  off ~3\nend\n");
    CompileResult plain = compileText("step 1\n" + tail + "pattern p\n  load a C-4 ~13\n  off ~13\nend\n");
    ASSERT_TRUE(cycle.ok) << cycle.messages();
    EXPECT_EQ(cycle.image, plain.image);
    CompileResult tempo = compileText("tempo 96\n" + tail + "pattern p\n  load a C-4 ~2\n  off\nend\n");
    CompileResult five = compileText("step 5\n" + tail + "pattern p\n  load a C-4 ~2\n  off\nend\n");
    ASSERT_TRUE(tempo.ok) << tempo.messages();
    EXPECT_EQ(tempo.image, five.image);
}
