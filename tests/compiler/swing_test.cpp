// swing N% turns the step into a long and a short one of whole ticks; an
// amount the ticks cannot hold plays at the nearest and names its neighbours.
#include <gtest/gtest.h>

#include "compile_helpers.h"

namespace {

// The ticks between the first four note-ons of track 1.0.
std::vector<int64_t> gaps(const CompileResult& r) {
    std::vector<int64_t> out;
    int64_t tick = 0, last = -1;
    for (const ContentEvent& e : playedEvents(decodeSong(r.tables.view()))[4]) {
        if (e.command == 0) {
            if (last >= 0) out.push_back(tick - last);
            last = tick;
        }
        tick += e.delay;
    }
    return out;
}

const char kPattern[] = "instrument a\n  osc0.gain 0.5\nend\npattern p\n%s  load a C-4\n  D-4\n  E-4\n  F-4\n  off\nend\n"
                        "track 1 0 p\nmaster\n  at 0 level 2\nend\n";

std::string song(const std::string& head, const std::string& inPattern) {
    char text[512];
    std::snprintf(text, sizeof text, kPattern, inPattern.c_str());
    return head + text;
}

}  // namespace

TEST(Swing, PairsStepsOfWholeTicksAndNamesTheNearestAmounts) {
    struct Case {
        std::string head, inPattern;
        std::vector<int64_t> gaps;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"tempo 120\n", "  swing 62.5%\n", {5, 3, 5}, ""},
        {"step 6\n", "  swing 66.7%\n", {8, 4, 8}, ""},
        {"tempo 120\n", "  swing 58%\n", {5, 3, 5},
         "swing 58% is not exact: a pair of steps is 8 whole ticks, so the nearest amounts are 50% (step 4 4) and "
         "62.5% (step 5 3); 62.5% is played"},
        {"tempo 120\nswing 75%\n", "", {6, 2, 6}, ""},                 // the song's swing
        {"tempo 120\nswing 75%\n", "  swing 50%\n", {4, 4, 4}, ""},    // a pattern straightens it
        {"tempo 120\n", "  step 8\n  swing 56.25%\n", {9, 7, 9}, ""},  // the pattern's own step
    };
    for (const Case& c : cases) {
        const std::string text = song(c.head, c.inPattern);
        const CompileResult r = compileText(text);
        ASSERT_TRUE(r.ok) << text << r.messages();
        EXPECT_EQ(gaps(r), c.gaps) << text;
        if (*c.warning == '\0') EXPECT_EQ(r.diags.warningCount, 0) << text << r.messages();
        else EXPECT_NE(r.messages().find(c.warning), std::string::npos) << text << r.messages();
    }
}

TEST(Swing, RefusesWhatIsNoSwing) {
    const struct {
        std::string inPattern;
        const char* error;
    } cases[] = {
        {"  swing 40%\n", "from 50% up to below 100%"},
        {"  swing 58\n", "not '58'"},
        {"  step 4 4 5\n  swing 60%\n", "a longer cycle"},
        {"  swing\n", "swing PERCENT"},
    };
    for (const auto& c : cases) {
        const CompileResult r = compileText(song("tempo 120\n", c.inPattern));
        EXPECT_FALSE(r.ok) << c.inPattern;
        EXPECT_NE(r.messages().find(c.error), std::string::npos) << c.inPattern << r.messages();
    }
}
