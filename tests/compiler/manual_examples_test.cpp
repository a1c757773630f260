// The manuals tell the truth: every example in README.md and docs/*.md
// is marked as what it is; every song compiles without a fault and sounds,
// and those that say how long they play, play that long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compile_helpers.h"
#include "engine/render_song.h"
#include "sequencer/song_figures.h"

namespace {

// The marks an example stands under:
//   <!-- song -->         a song: compiles without a fault and sounds
//   <!-- song N s -->     ...and plays N seconds
//   <!-- song silent -->  compiles without a fault; it shows a part (an
//                         instrument, a layout) and plays nothing on purpose
//   <!-- song line -->    a line to put in a song, naming a file made above
//   <!-- shell -->        commands
//   <!-- text -->         anything else: a listing, a table of files
struct Example {
    int line = 0;         // of the manual, where the block starts
    std::string marker;
    std::string text;
};

// Every indented block outside fenced code, with the <!-- marker --> that
// must stand before it.
std::vector<Example> examples(const std::string& manual) {
    std::vector<Example> found;
    std::istringstream in(manual);
    std::string line, marker;
    int number = 0;
    bool inBlock = false, fenced = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced) continue;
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

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The loudest sample of the song's first minute, in dB under full scale.
double peakDb(const SongView& song) {
    int peak = 0;
    uint64_t frames = 0;
    renderSong(song, [&](const uint32_t* buffer, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            peak = std::max({peak, std::abs(static_cast<int16_t>(buffer[i])), std::abs(static_cast<int16_t>(buffer[i] >> 16))});
        }
        frames += count;
        return frames < 60 * 44100;
    });
    return peak > 0 ? 20 * std::log10(peak / 32768.0) : -200;
}

}  // namespace

TEST(Manual, EveryExampleCompilesSoundsAndLastsWhatItSays) {
    std::vector<std::string> manuals = {"README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/docs"))
        if (entry.path().extension() == ".md") manuals.push_back("docs/" + entry.path().filename().string());
    std::sort(manuals.begin(), manuals.end());
    int songs = 0, timed = 0;
    for (const std::string& manual : manuals) {
        for (const Example& e : examples(readFile(SOURCE_DIR "/" + manual))) {
            SCOPED_TRACE(manual + ":" + std::to_string(e.line));
            ASSERT_FALSE(e.marker.empty()) << "every example is marked (song, song N s, song silent, song line, "
                                              "shell or text):\n" << e.text;
            if (e.marker == "shell" || e.marker == "text" || e.marker == "song line") continue;
            ASSERT_EQ(e.marker.rfind("song", 0), 0u) << e.marker;
            ++songs;
            // The include example reads this file next to the song.
            CompileResult r = compileFiles({{"song/main.txt", e.text},
                                            {"song/instruments.txt", "instrument piano like library:basic\nend\n"}});
            ASSERT_TRUE(r.ok) << e.text << r.messages();
            for (const Diagnostic& d : r.diags.list) ADD_FAILURE() << formatDiagnostic(d) << "\n" << e.text;
            if (e.marker == "song silent") continue;
            EXPECT_GT(peakDb(r.tables.view()), -60) << "it is silent:\n" << e.text;
            if (e.marker == "song") continue;
            ++timed;
            const double seconds = std::stod(e.marker.substr(5));
            const double plays = static_cast<double>(songFigures(r.tables.view()).song.endSample) / 44100.0;
            EXPECT_NEAR(plays, seconds, 0.05) << e.text;
        }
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
