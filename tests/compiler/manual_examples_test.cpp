// The song language manual tells the truth: every example in it compiles
// without a fault, and those that say how long they play, play that long.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "compile_helpers.h"
#include "sequencer/song_figures.h"

namespace {

struct Example {
    int line = 0;         // of the manual, where the block starts
    std::string marker;   // "shell", "song" or "song N s"
    std::string text;
};

// Every indented block, with the <!-- marker --> that must stand before it.
std::vector<Example> examples(const std::string& manual) {
    std::vector<Example> found;
    std::istringstream in(manual);
    std::string line, marker;
    int number = 0;
    bool inBlock = false;
    while (std::getline(in, line)) {
        ++number;
        const bool indented = line.rfind("    ", 0) == 0;
        if (indented && !inBlock) {
            found.push_back({number, marker, ""});
            marker.clear();
        }
        if (indented) found.back().text += line.substr(4) + "\n";
        if (!line.empty()) inBlock = indented;
        if (line.rfind("<!-- ", 0) == 0) marker = line.substr(5, line.size() - 9);
        else if (!line.empty() && !indented) marker.clear();
    }
    return found;
}

}  // namespace

TEST(Manual, EveryExampleCompilesAndLastsWhatItSays) {
    std::ifstream file(SOURCE_DIR "/docs/song-format.md");
    std::stringstream manual;
    manual << file.rdbuf();
    int songs = 0, timed = 0;
    for (const Example& e : examples(manual.str())) {
        SCOPED_TRACE("docs/song-format.md:" + std::to_string(e.line));
        ASSERT_FALSE(e.marker.empty()) << "every example is marked <!-- song --> or <!-- shell -->:\n" << e.text;
        if (e.marker == "shell") continue;
        ASSERT_EQ(e.marker.rfind("song", 0), 0u) << e.marker;
        ++songs;
        // The include example reads this file next to the song.
        CompileResult r = compileFiles({{"song/main.txt", e.text},
                                        {"song/instruments.txt", "instrument piano like library:basic\nend\n"}});
        ASSERT_TRUE(r.ok) << e.text << r.messages();
        for (const Diagnostic& d : r.diags.list) ADD_FAILURE() << formatDiagnostic(d) << "\n" << e.text;
        if (e.marker == "song") continue;
        ++timed;
        const double seconds = std::stod(e.marker.substr(5));
        const double plays = static_cast<double>(songFigures(r.tables.view()).song.endSample) / 44100.0;
        EXPECT_NEAR(plays, seconds, 0.05) << e.text;
    }
    EXPECT_GT(songs, 10);
    EXPECT_GT(timed, 5);
}

TEST(Manual, FirstTuneLastsThirtyTwoSecondsWithEveryLaneInTime) {
    CompileResult r = compileFiles({{"song/main.txt", [] {
                                         std::ifstream in(SOURCE_DIR "/song/examples/first-tune.txt");
                                         std::stringstream s;
                                         s << in.rdbuf();
                                         return s.str();
                                     }()}});
    ASSERT_TRUE(r.ok) << r.messages();
    const SongFigures f = songFigures(r.tables.view());
    const uint64_t sixteenBars = 16 * 64 * 1378;  // a bar is 16 steps of 4 ticks
    EXPECT_EQ(f.song.endSample, sixteenBars);
    for (int track : {2, 4, 8}) EXPECT_EQ(f.tracks[track].endSample, sixteenBars) << "track " << track;
}
