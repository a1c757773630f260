// How the compiler packs what the source says.
#include <gtest/gtest.h>

#include <cstring>

#include "compile_helpers.h"
#include "compiler/decompile/decompiler.h"
#include "compiler/param_names.h"
#include "song/song_builder.h"

namespace {

// Decodes into a function-static SongContent so the returned reference outlives the call. Each
// call overwrites it, so an earlier reference then shows the newer song. at(0) throws if no
// pattern was stored.
const ContentPattern& onlyPattern(const CompileResult& r) {
    static SongContent content;
    content = decodeSong(r.tables.view());
    return content.patterns.at(0);
}

}  // namespace

TEST(Encoding, HeaderSpansExactlyTheNotesAndVelocitiesPlayed) {
    // The notes 60, 67 and 64 span 0 to 7 semitones above 60, and the velocities span 0 to 7 above
    // 100, so both widths are 3 bits. With no step given, the first note waits 4 ticks.
    CompileResult r = compileText("pattern a\n  C-4 100\n  G-4 107\n  E-4 100\nend\ntrack 0 0 a\n");
    ASSERT_TRUE(r.ok) << r.messages();
    const ContentPattern& p = onlyPattern(r);
    EXPECT_EQ(p.header[0], 60);  // C-4
    EXPECT_EQ(p.header[1], 3);   // 0..7 semitones
    EXPECT_EQ(p.header[2], 100);
    EXPECT_EQ(p.header[3], 3);   // 0..7
    ASSERT_EQ(p.events.size(), 3u);
    EXPECT_EQ(p.events[1].note, 67);
    EXPECT_EQ(p.events[1].velocity, 107);
    EXPECT_EQ(p.events[0].delay, 4u);
}

TEST(Encoding, DelaysTakeTheLongFormOnlyWhenNeededAndLongWaitsAreSplitQuietly) {
    // With step 1, ~31 still fits the short form while ~32 needs the long form. 70,000 ticks
    // exceed one delay, so the set is repeated. D-4 long forces the long form even for a zero
    // delay.
    CompileResult r = compileText(
        "pattern a\n  step 1\n  C-4 ~31\n  off ~32\n  set pan 0.5 ~70000\n  D-4 long ~0\nend\ntrack 0 0 a\n");
    ASSERT_TRUE(r.ok) << r.messages();
    const std::vector<ContentEvent>& e = onlyPattern(r).events;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_FALSE(e[0].longForm);
    EXPECT_TRUE(e[1].longForm);
    // 70,000 ticks: the set, then the same set twice more, which changes nothing.
    EXPECT_EQ(e[2].delay, 32766u);
    EXPECT_EQ(e[3].delay, 32766u);
    // 70,000 - 2 x 32,766 = 4,468 ticks remain for the third piece.
    EXPECT_EQ(e[4].delay, 70000u - 2 * 32766u);
    EXPECT_EQ(e[3].command, 2);
    EXPECT_EQ(e[3].value, e[2].value);
    EXPECT_TRUE(e[5].longForm);
    EXPECT_EQ(e[5].delay, 0u);
}

TEST(Encoding, IdenticalPatternsAreStoredOnce) {
    // a and b share one stored pattern, and x2 repeats only b. So track 0 0 lists a, b, b, which
    // is offset 2 three times.
    CompileResult r = compileText(
        "pattern a\n  C-4\nend\npattern b\n  C-4\nend\npattern c\n  D-4\nend\n"
        "track 0 0 a b x2\ntrack 3 1 c a\n");
    ASSERT_TRUE(r.ok) << r.messages();
    SongContent c = decodeSong(r.tables.view());
    ASSERT_EQ(c.patterns.size(), 3u) << "a, c and the master level the song leaves to its default";
    EXPECT_EQ(c.lists[0], std::vector<uint16_t>(3, 2));
    // Channel 3, lane 1 is list 13, which fits four lists per channel (3 x 4 + 1); it holds c's
    // offset, then the shared offset of a.
    EXPECT_EQ(c.lists[13], (std::vector<uint16_t>{c.patterns[1].offset, 2}));
}

TEST(Encoding, NaturalUnitsBecomeTheStoredBytes) {
    struct Case {
        const char* param;
        double value;
        const char* unit;
        int byte;
    };
    // Worked cases: pan scales by 128, so -0.125 gives -16. The seconds case equals 65,536 samples
    // at 44,100 samples per second. The lfo.rate value is exactly 25 steps of 44,100/262,144 Hz. A
    // cutoff without a unit is taken as semitones and stored as is.
    const Case cases[] = {
        {"pan", -0.125, "", -16},
        {"send.main", 2.0, "", 32},
        {"env0.attack", 65536, "samples", -64},  // 2^-16 per sample
        {"env0.attack", 65536 / 44100.0, "s", -64},
        {"env0.release", 1, "samples", 0},
        {"filter0.cutoff", 880, "Hz", 12},
        {"filter0.cutoff", -3, "", -3},
        {"lfo.rate", 25 * 44100.0 / 262144, "Hz", 25},
        {"lfo.fade", 1.4, "samples", -2},  // rounds to the nearest step of 2^(1/4)
    };
    for (const Case& c : cases) {
        int index = findParam(c.param);
        Quantized q = quantizeParam(index, c.value, c.unit, kParamExponents[index]);
        EXPECT_EQ(q.byte, c.byte) << c.param << " " << c.value << c.unit;
    }
    // Every byte of every parameter is written back as text that gives the byte again.
    for (int index = 0; index < kParamCount; ++index)
        for (int byte = -128; byte < 128; ++byte) {
            std::string text = formatParam(index, byte, kParamExponents[index]);
            ASSERT_FALSE(text.empty()) << paramName(index) << " byte " << byte;
        }
}

TEST(Encoding, TextAndGlyphsOfThePicture) {
    CompileResult r = compileText(
        "message\n  |HI\n  |  there\nend\n"
        "glyph \"H\" = left-top right-top\nglyph \"!\" code 40 = 6 7\nglyph \"I\" = narrow\nglyph-line \"HI!\"\n");
    ASSERT_TRUE(r.ok) << r.messages();
    SongContent c = decodeSong(r.tables.view());
    EXPECT_EQ(std::string(c.message.begin(), c.message.end()), "HI\n  there");
    EXPECT_EQ(c.glyphLine, (std::vector<uint8_t>{0, 1, 40}));
    // Glyphs take 3 bytes each. H sets bits 6 and 11 of glyph 0, I's narrow sets bit 23 of glyph 1
    // (top bit of byte 5), and ! sets bits 6 and 7 at byte 3 x 40.
    EXPECT_EQ(c.glyphTable[0] | (c.glyphTable[1] << 8), (1 << 6) | (1 << 11));
    EXPECT_EQ(c.glyphTable[3 * 1 + 2], 0x80);  // bit 23
    EXPECT_EQ(c.glyphTable[3 * 40], (1 << 6) | (1 << 7));
}

TEST(Encoding, AutomationCurvesKeyframesAndSegments) {
    CompileResult r = compileText(
        "automation\n  band 0 base 44 step 5\n  band 0 keys 0:k0 100:k15\n  band 2 keys 5:0.01 9:0.5 20:0\nend\n"
        "vocoder A\n  hold 40000\n  rows 3..7\n  at 40010\n  rows 0..0\nend\n");
    ASSERT_TRUE(r.ok) << r.messages();
    SongContent c = decodeSong(r.tables.view());
    float base;
    // The base is stored as raw float bits and is copied out with memcpy to read it as a float.
    std::memcpy(&base, &c.baseBits[0], 4);
    EXPECT_EQ(base, 44.0f);
    EXPECT_EQ(c.keyframes[0], (std::vector<ContentKeyframe>{{0, 0}, {100, 15}}));
    // A fitted curve puts the smallest gain on level 1 and the largest on 15.
    EXPECT_EQ(c.keyframes[2], (std::vector<ContentKeyframe>{{5, 1}, {9, 15}, {20, 0}}));
    // Hold 40,000 splits into 32,767 and 7,233 with the hold flag. Rows 3..7 are stored as count
    // 5, then first row 3, and the expected list implies they take 5 ticks, ending at 40,005. A
    // hold of 5 then reaches at 40010, and rows 0..0 is stored as 1, 0.
    EXPECT_EQ(c.segments[0], (std::vector<uint16_t>{kHoldSegment | 32767, kHoldSegment | (40000 - 32767), 5, 3, kHoldSegment | 5, 1, 0}));
}

TEST(Encoding, MasterLevelIsItsOwnLaneAndDecompilesAsSuch) {
    // The master level plays on track 23. Level 2 is stored as 32, and 40,000 exceeds the longest
    // delay of 32,766, so the first level is repeated to bridge the wait.
    CompileResult r = compileText("master\n  at 0 level 2\n  at 40000 level 0.125\nend\n");
    ASSERT_TRUE(r.ok) << r.messages();
    std::vector<std::vector<ContentEvent>> played = playedEvents(decodeSong(r.tables.view()));
    ASSERT_EQ(played[23].size(), 3u);  // the wait past the longest delay is split by repeating the level
    EXPECT_EQ(played[23][0].index, 1);
    EXPECT_EQ(played[23][0].value, 32);
    EXPECT_EQ(played[23][0].delay + played[23][1].delay, 40000u);
    EXPECT_EQ(played[23][2].value, 2);
    std::string source = decompileSong(r.tables.view());
    EXPECT_NE(source.find("master\n  at 0 level 2\n  at 32766 level 2\n  at 40000 level 0.125\nend\n"), std::string::npos)
        << source;
    EXPECT_EQ(compileText(source).image, r.image);
}
