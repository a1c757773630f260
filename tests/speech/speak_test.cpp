// songtool speak's encoder: what it writes compiles, plays the words through
// the bus with the envelopes of the speech, and is the same every time.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "speech/band_analysis.h"
#include "speech/speech_encoder.h"
#include "compiler/compile_file.h"

namespace {

struct Compiled {
    bool ok = false;
    std::string messages;
};

Compiled compileText(const std::string& text) {
    SourceLoader loader = [&](const std::string& path, std::string& out) {
        out = text;
        return path == "speech.txt";
    };
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    Compiled c;
    c.ok = compileSongFile("speech.txt", loader, tables, image, diags);
    for (const Diagnostic& d : diags.list) c.messages += formatDiagnostic(d) + "\n";
    return c;
}

SpeakOptions hello() {
    SpeakOptions o;
    o.speech.text = "hello world";
    o.layout = "speech-wide";
    o.command = "songtool speak \"hello world\" -o hw.txt";
    return o;
}

}  // namespace

TEST(Speak, WholeSongCompilesFollowsTheSpeechAndIsDeterministic) {
    SpeakResult first, second;
    std::string error;
    ASSERT_TRUE(speakText(hello(), first, error)) << error;
    ASSERT_TRUE(speakText(hello(), second, error)) << error;
    EXPECT_EQ(first.source, second.source);
    EXPECT_GE(first.correlation, 0.93);
    EXPECT_NE(first.source.find("# Text: hello world\n"), std::string::npos);
    EXPECT_NE(first.source.find("# Command: songtool speak \"hello world\" -o hw.txt\n"), std::string::npos);
    EXPECT_NE(first.source.find("vocoder A layout speech-wide\n"), std::string::npos);
    const Compiled r = compileText(first.source);
    EXPECT_TRUE(r.ok) << r.messages;
    // Keyframes on a part of the rows only.
    EXPECT_LT(first.keyframes, first.rows * kBands * 7 / 10);
}

TEST(Speak, CarrierFollowsTheGivenNotes) {
    SpeakOptions o = hello();
    o.carrier = CarrierMode::Melody;
    o.melody = {48, 52};  // C-3, E-3: one a syllable, "hel-lo world" takes both
    SpeakResult r;
    std::string error;
    ASSERT_TRUE(speakText(o, r, error)) << error;
    EXPECT_NE(r.source.find("C-3"), std::string::npos);
    EXPECT_NE(r.source.find("E-3"), std::string::npos);
    o.carrier = CarrierMode::Pitch;
    o.pitch = 45;
    ASSERT_TRUE(speakText(o, r, error)) << error;
    const std::regex notes(R"(\n  (load speech-carrier-a )?[A-G][-#b]\d)");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.source.begin(), r.source.end(), notes), std::sregex_iterator()), 1);
    EXPECT_NE(r.source.find("A-2"), std::string::npos);

    // The carrier's level: the instrument's gain down to 0.05, the notes'
    // velocity below that.
    const struct {
        double level;
        const char* gain;
        const char* velocity;
    } levels[] = {{0.2, "osc0.gain 0.2\n", "velocity 127\n"},
                  {0.01, "osc0.gain 0.05\n", "velocity 25\n"},
                  {0.001, "osc0.gain 0.05\n", "velocity 3\n"}};
    o.passes = 0;
    for (const auto& l : levels) {
        o.carrierGain = l.level;
        ASSERT_TRUE(speakText(o, r, error)) << error;
        EXPECT_NE(r.source.find(l.gain), std::string::npos) << l.level;
        EXPECT_NE(r.source.find(l.velocity), std::string::npos) << l.level;
    }
}

TEST(Speak, APieceUsesRowsFromTheFirstGivenAndMustFitTheTable) {
    SpeakOptions o = hello();
    o.fragment = true;
    o.firstRow = 1000;
    o.atTick = 400;
    o.bus = 1;
    o.layout = "default";
    SpeakResult r;
    std::string error;
    ASSERT_TRUE(speakText(o, r, error)) << error;
    // Every keyframe lies in the piece's rows, each band starts and ends on one.
    const std::regex key(R"( (\d+):k(\d+))");
    int low = 1879, high = -1;
    for (auto it = std::sregex_iterator(r.source.begin(), r.source.end(), key); it != std::sregex_iterator(); ++it) {
        low = std::min(low, std::stoi((*it)[1]));
        high = std::max(high, std::stoi((*it)[1]));
    }
    EXPECT_EQ(low, 1000);
    EXPECT_EQ(high, 1000 + r.rows - 1);
    // Placed, the piece brings the bus's block and the carrier's track and
    // compiles as it stands beside a song's own lanes.
    const std::string rows = "rows 1000.." + std::to_string(high);
    EXPECT_NE(r.source.find("\nvocoder B\n  at 400\n  " + rows + "\n"), std::string::npos);
    EXPECT_NE(r.source.find("\ntrack 0 1 speech-b-1000\n"), std::string::npos);
    EXPECT_NE(r.source.find("\nvocoder B layout default\n"), std::string::npos);
    EXPECT_NE(r.source.find("\n  off ~320\n  load speech-carrier-b-1000 "), std::string::npos);  // 400 x 1,102 / 1,378
    EXPECT_EQ(r.source.find("\nmaster"), std::string::npos);
    Compiled piece = compileText(r.source + "instrument bass like library:bass\nend\npattern beat\n  load bass C-2\nend\ntrack 1 0 beat\n");
    EXPECT_TRUE(piece.ok) << piece.messages;

    // Unplaced, it leaves them to the song's own block and track.
    o.placed = false;
    ASSERT_TRUE(speakText(o, r, error)) << error;
    EXPECT_NE(r.source.find("#   " + rows + "\n"), std::string::npos);
    EXPECT_EQ(r.source.find("\nvocoder B"), std::string::npos);
    EXPECT_EQ(r.source.find("\ntrack"), std::string::npos);
    piece = compileText(r.source + "track 0 1 speech-b-1000\nvocoder B\n  at 400\n  " + rows + "\nend\n");
    EXPECT_TRUE(piece.ok) << piece.messages;

    o.firstRow = 1879 - r.rows + 1;
    EXPECT_FALSE(speakText(o, r, error));
    EXPECT_NE(error.find("automation rows"), std::string::npos) << error;
}
