// Chord symbols with an inversion or a bass note: the lanes, first to last,
// take the notes from the lowest up.
#include <gtest/gtest.h>

#include "compile_helpers.h"
#include "compiler/note_names.h"

namespace {

// The first note each of the four lanes of channel 2 plays.
std::vector<std::string> voiced(const std::string& chord, std::string& messages) {
    const CompileResult r = compileText("instrument a\n  osc0.gain 0.2\nend\npattern p\n  lanes 0 1 2 3\n  load a " +
                                        chord + "\n  off\nend\ntrack 2 0 p\nmaster\n  at 0 level 2\nend\n");
    messages = r.messages();
    std::vector<std::string> notes;
    if (!r.ok) return notes;
    const auto tracks = playedEvents(decodeSong(r.tables.view()));
    for (int lane = 0; lane < 4; ++lane)
        for (const ContentEvent& e : tracks[8 + lane])
            if (e.command == 0) {
                notes.push_back(formatNote(e.note));
                break;
            }
    return notes;
}

}  // namespace

TEST(Voicing, InversionsAndBassNotesPutTheLowestNoteFirst) {
    const struct {
        const char* chord;
        std::vector<std::string> notes;
    } cases[] = {
        {"C", {"C-4", "E-4", "G-4"}},
        {"C/1", {"E-4", "G-4", "C-5"}},
        {"Cmaj7-3/3", {"B-3", "C-4", "E-4", "G-4"}},
        {"Am/E", {"E-5", "A-5", "C-6"}},        // the bass is a chord tone: an inversion
        {"Am-3/E", {"E-4", "A-4", "C-5"}},
        {"C/D", {"D-3", "C-4", "E-4", "G-4"}},  // any other bass goes below the root
        {"F#m/C#", {"C#5", "F#5", "A-5"}},
        {"C7/Bb", {"A#4", "C-5", "E-5", "G-5"}},
    };
    for (const auto& c : cases) {
        std::string messages;
        EXPECT_EQ(voiced(c.chord, messages), c.notes) << c.chord << "\n" << messages;
    }
    for (const char* wrong : {"C/4", "Cm/H", "C/", "C/Ebb"}) {
        std::string messages;
        EXPECT_TRUE(voiced(wrong, messages).empty()) << wrong;
        EXPECT_NE(messages.find("unknown"), std::string::npos) << wrong << "\n" << messages;
    }
}
