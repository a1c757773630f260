// Sources with faults: each gives one clear message at the right place and no image.
#include <gtest/gtest.h>

#include "compile_helpers.h"

namespace {

// One faulty source, the position its error must carry and a fragment of the expected message.
struct Broken {
    const char* source;
    const char* where;    // "line:column"
    const char* message;  // a part of the message
};

// Builds count glyph statements, one per line, so a following glyph statement lands on line count
// + 1.
std::string glyphs(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "glyph =\n";
    return s;
}

}  // namespace

TEST(BrokenSource, EachFaultIsReportedWithItsPlaceAndNoImage) {
    const std::string many = glyphs(48) + "glyph \"x\" = top-cap\n";
    const Broken cases[] = {
        {"pattern a\n  H-4\nend\n", "2:3", "unknown note 'H-4'"},
        {"pattern a\n  C-4 foo\nend\n", "2:7", "unknown event 'foo'"},
        {"pattern a\n  load lead\nend\ntrack 0 0 a\n", "2:8", "unknown instrument 'lead'; defined are: none"},
        {"pattern a\n  C-4 -3\nend\n", "2:7", "velocity -3 is out of range"},
        {"pattern a\n  header 60 2 100 0\n  C-4 100\n  G-4 100\nend\ntrack 0 0 a\n", "4:3", "note 67 does not fit the header: notes 60 to 63"},
        {"pattern a\n  C-4 ~40000\nend\ntrack 0 0 a\n", "2:3", "cannot be split"},
        {"pattern a\n  .\n  C-4\nend\ntrack 0 0 a\n", "2:3", "starts with a rest"},
        {"pattern a\n  C-4\n", "1:1", "pattern block has no 'end'"},
        {"track 0 0 nothing\n", "1:11", "unknown pattern 'nothing'"},
        {"track 6 0 a\n", "1:7", "the channel must be a whole number from 0 to 5"},
        {"automation\n  band 3 keys 1879:k2\nend\n", "2:15", "keyframe row 1879 is out of range"},
        {"automation\n  band 3 keys 10:k16\nend\n", "2:15", "a keyframe level must be from k0 to k15"},
        {"automation\n  band 3 keys 5:k2 5:k3\nend\n", "2:20", "band 3 has two keyframes on row 5"},
        {"vocoder A\n  rows 1800..1900\nend\n", "2:8", "rows 1800..1900 are out of range"},
        {"vocoder B\n  hold 10\n  at 5\nend\n", "3:3", "at 5 (bar 1:1.19) lies before the end of the segment before it (tick 10, bar 1:1.44)"},
        {many.c_str(), "49:1", "a 49th glyph"},
        {"glyph \"A\" = top-cap\nglyph-line \"AB\"\n", "2:14", "character 'B' of the glyph line has no glyph"},
        {"glyph \"A\" = hat\n", "1:13", "unknown stroke 'hat'"},
        {"instrument a\n  env0.attack 2\nend\n", "2:15", "env0.attack needs a time with the unit s, ms or samples"},
        {"instrument a\n  pan 1Hz\nend\n", "2:7", "does not take the unit 'Hz'"},
        {"instrument a\n  wobble 1\nend\n", "2:3", "unknown instrument parameter 'wobble'"},
        {"pattern a\n  set osc0.gain 1\nend\n", "2:7", "'osc0.gain' is not a live parameter"},
        {"message\n  no bar\nend\n", "2:3", "each line of a message starts with '|'"},
        {"master\n  at 10 level 1\nend\n", "2:3", "first set at tick 0"},
        {"pattern a\n  C-4\nend\npattern a\n  D-4\nend\ntrack 0 0 a\n", "4:1", "pattern 'a' is already defined"},
        {"frobnicate\n", "1:1", "unknown statement 'frobnicate'"},
        {"glyph-line \"unterminated\n", "1:12", "no closing quote"},
        {"tempo 100\n", "1:7", "exact tempos are 96.01 (step 5) and 120.01 (step 4); or write 'step 4 5 5 5 5'"},
        {"meter 7/5\n", "1:7", "a meter reads BEATS/NOTE"},
        {"master\n  at 0 level 1\n  at 2:5 level 1\nend\n", "3:6", "'2:5' does not exist; bars count from 1 and beats from 1 to 4"},
        {"master\n  at bar 1 level 1\nend\ntempo 120\n", "4:1", "'tempo' comes before the first time given in bars"},
        {"step 4 0\n", "1:8", "the step in ticks must be a whole number from 1"},
        {"step\nmaster\n  at bar 2 level 1\nend\n", "1:6", "missing the step in ticks"},
        {"arrange verse\n", "1:9", "unknown section 'verse'"},
        {"meter 3/4\nmaster\n  at 0 level 1\n  at 2:2.5 level 1\n  at 60 level 2\nend\n", "5:3",
         "tick 60 (bar 2:1.75) is not after the one before (bar 2:2.5)"},
        {"section s\n  track 0 0\nend\narrange s\n", "2:3", "a section holds tracks on one line each"},
        {"pattern c\n  lanes 0 1\n  C-4 E-4 G-4\nend\ntrack 0 0 c\n", "3:11", "a chord of more notes than the 2 lanes"},
        {"pattern c\n  lanes 1 2\n  Cm\nend\ntrack 0 0 c\n", "5:11", "plays on lanes starting with lane 1, not on lane 0"},
        {"pattern c\n  lanes 0 1 2\n  Cx7\nend\n", "3:3", "unknown event 'Cx7'"},
    };
    // Each case is compiled alone as song/main.txt. It must fail with no image, and the output
    // must contain both the located error prefix and the fragment; other messages may appear too.
    for (const Broken& c : cases) {
        CompileResult r = compileText(c.source);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_TRUE(r.image.empty());
        // The prefix has the form file:line:column: error: , and the file is the path compileText
        // stores the text under.
        std::string expected = std::string("song/main.txt:") + c.where + ": error: ";
        std::string all = r.messages();
        EXPECT_NE(all.find(expected), std::string::npos) << c.source << "\nexpected at " << c.where << ":\n" << all;
        EXPECT_NE(all.find(c.message), std::string::npos) << c.source << "\nexpected '" << c.message << "':\n" << all;
    }
}

// A value that does not fit still compiles. For example, pan 3 scales by 128 to 384, is clamped to
// the int8 maximum 127 and warned about, while the compile stays ok.
TEST(BrokenSource, ValuesThatDoNotFitAreClampedWithAWarning) {
    CompileResult r = compileText("instrument a\n  pan 3\nend\n");
    ASSERT_TRUE(r.ok) << r.messages();
    EXPECT_NE(r.messages().find("main.txt:2:7: warning: the value of pan does not fit; it takes -1 to 0.9921875"),
              std::string::npos)
        << r.messages();
    // The clamped byte is read back from the first byte of the kPRST table.
    EXPECT_EQ(static_cast<int8_t>(r.tables.bytes[kPRST][0]), 127);
    // A frequency written without its unit reads as semitones; the warning names the unit.
    r = compileText("instrument a\n  filter0.cutoff 1000\nend\n");
    // 1000 read as semitones exceeds 127, so it is clamped, and the warning offers the Hz reading.
    EXPECT_NE(r.messages().find("clamped to 127; did you mean 1000Hz?"), std::string::npos) << r.messages();
    // 200 also exceeds 127, so it gets the same clamp and hint.
    r = compileText("instrument a\n  filter0.cutoff 200\nend\n");
    EXPECT_NE(r.messages().find("clamped to 127; did you mean 200Hz?"), std::string::npos) << r.messages();
}

// Two placed pieces of speech on the same rows clash on every keyframe they
// share: one error tells it, with rows where one of them fits.
TEST(BrokenSource, TwoAutomationBlocksOnTheSameRowsAreToldOnce) {
    // The shared keyframes are band 0 rows 1 and 2 and band 1 row 0, which gives 3 clashes. The
    // first one in order is band 0, row 1, and it is reported at b's first clashing keys line.
    const CompileResult r = compileFiles({
        {"song/main.txt", "include \"a.txt\"\ninclude \"b.txt\"\n"},
        {"song/a.txt", "automation\n  band 0 keys 0:k1 1:k1 2:k1\n  band 1 keys 0:k1\nend\n"},
        {"song/b.txt", "automation\n  band 0 keys 1:k2 2:k2\n  band 1 keys 0:k2 5:k2\nend\n"},
    });
    EXPECT_FALSE(r.ok);
    // Three clashes between one pair of blocks must still give a single error.
    EXPECT_EQ(r.diags.errorCount, 1) << r.messages();
    EXPECT_NE(r.messages().find("song/b.txt:2:15: error: 3 keyframes of the automation block at song/b.txt:1 "
                                "(rows 0..5) fall on the band and row of one in the automation block at "
                                "song/a.txt:1 (rows 0..2), the first on band 0, row 1"),
              std::string::npos)
        << r.messages();
    EXPECT_NE(r.messages().find("songtool speak --rows 6 writes one again"), std::string::npos) << r.messages();
}

TEST(BrokenSource, IncludesStayInsideTheSongFolderAndMustNotLoop) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* message;
    };
    // The cases cover an absolute path, a path escaping with .., an include cycle and an
    // unreadable file. secret.txt exists in the map, so that case fails on the path rule alone and
    // not on a missing file.
    const Case cases[] = {
        {{{"song/main.txt", "include \"/etc/passwd\"\n"}}, "main.txt:1:9: error: include takes a path relative"},
        {{{"song/main.txt", "include \"../secret.txt\"\n"}, {"secret.txt", ""}}, "main.txt:1:9: error: '../secret.txt' lies outside"},
        {{{"song/main.txt", "include \"a/x.txt\"\n"}, {"song/a/x.txt", "include \"../main.txt\"\n"}},
         "x.txt:1:9: error: include cycle: song/main.txt -> song/a/x.txt -> song/main.txt"},
        {{{"song/main.txt", "include \"gone.txt\"\n"}}, "main.txt:1:9: error: cannot read 'song/gone.txt'"},
    };
    for (const Case& c : cases) {
        // Uses the default main path, song/main.txt.
        CompileResult r = compileFiles(c.files);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.messages().find(c.message), std::string::npos) << r.messages();
    }
}
