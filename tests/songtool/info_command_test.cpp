#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sequencer/song_figures.h"
#include "song/song_builder.h"
#include "song/song_image.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Test cases may run side by side in separate processes: each gets its own files.
std::string tempFile(const char* what) {
    return testing::TempDir() + "songtool_info_" + std::to_string(getpid()) + "_" + what;
}

Outcome songtool(const std::string& args) {
    const std::string out = tempFile("out.txt");
    const std::string err = tempFile("err.txt");
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(InfoCommand, JsonFiguresAreTheSequencersOwn) {
    const Outcome run = songtool("info --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const SongFigures figures = songFigures(embeddedSong());
    EXPECT_NE(run.out.find("\"song\": \"built-in\""), std::string::npos);
    EXPECT_NE(run.out.find("\"endSample\": " + std::to_string(figures.song.endSample) + ",\n"), std::string::npos);
    EXPECT_NE(run.out.find("\"buffers\": " + std::to_string(figures.buffers) + ",\n"), std::string::npos);
    EXPECT_NE(run.out.find("\"bus\": \"B\""), std::string::npos);
    EXPECT_EQ(run.out.back(), '\n');
}

TEST(InfoCommand, ReadsASongFile) {
    SongBuilder song;
    const uint16_t p = song.addPattern(PatternWriter(60, 0, 100, 0).noteOn(60, 100, 7).noteOff(0));
    song.setSequence(5, 0, {p, p, p, p, p, p, p});
    song.setSegments(1, {0x8000 | 10});
    const std::string file = tempFile("song.sgim");
    writeFile(file, song.image());
    const SongTables tables = song.tables();
    const SongFigures figures = songFigures(tables.view());
    ASSERT_EQ(figures.song.endSample, 49 * 1378u);

    const Outcome json = songtool("info --json " + file);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"endSample\": 67522,\n"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"buffers\": 8,\n"), std::string::npos);
    const Outcome text = songtool("info " + file);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("song ends at sample 67,522 (1.53 s), 5,810 frames into buffer 8\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("plays 8 buffers of 8,816 frames: 70,528 frames, 1.60 s\n"), std::string::npos);
}

TEST(InfoCommand, RefusesEachFaultOnItsOwnLine) {
    SongBuilder song;
    song.setSequence(0, 0, {song.addPattern(PatternWriter(0, 0, 0, 0).setParam(12, 1, 1))});
    song.setSegments(0, {0x8000});
    const std::string file = tempFile("faulty.sgim");
    writeFile(file, song.image());
    const Outcome run = songtool("info " + file);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lineCount(run.err), 2u) << run.err;
}

TEST(InfoCommand, RefusesBadUseAndBadFiles) {
    const std::string garbage = tempFile("garbage.sgim");
    std::ofstream(garbage) << "not a song image";
    struct Case {
        std::string args;
        const char* mentions;
    };
    const Case cases[] = {
        {"info --bogus", "--bogus"},
        {"info a.sgim b.sgim", "one song at a time"},
        {"info /nonexistent/song.sgim", "/nonexistent/song.sgim"},
        {"info " + garbage, garbage.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = songtool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
    // A refused file gets its faults, not the usage text.
    EXPECT_EQ(songtool("info " + garbage).err.find("usage"), std::string::npos);
}

TEST(InfoCommand, HelpExplainsTheCommand) {
    const Outcome run = songtool("info --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: songtool info [SONG.sgim] [--json]"), std::string::npos);
}

TEST(SongtoolMistakes, SourceWhereAnImageBelongsAndAMissingOutputAreNamed) {
    const std::string source = tempFile("tune.txt");
    std::ofstream(source) << "instrument a\n  osc0.gain 0.5\nend\n";
    // render and play compile a source themselves; the commands that read
    // only images say what to do.
    for (const char* command : {"info ", "decompile "}) {
        const Outcome run = songtool(command + source);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find(source + " is song source, not an image; compile it first: songtool compile " + source),
                  std::string::npos)
            << run.err;
    }
    const Outcome noOutput = songtool("compile " + source);
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("songtool compile: missing -o SONG.sgim"), std::string::npos) << noOutput.err;
}
