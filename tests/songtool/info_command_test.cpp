#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sequencer/song_figures.h"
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

Outcome songtool(const std::string& args) {
    const std::string dir = testing::TempDir();
    const std::string out = dir + "songtool_info_out.txt";
    const std::string err = dir + "songtool_info_err.txt";
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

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

TEST(InfoCommand, RefusesBadUseAndBadFiles) {
    const std::string garbage = testing::TempDir() + "songtool_info_garbage.sgim";
    std::ofstream(garbage) << "not a song image";
    struct Case {
        std::string args;
        const char* mentions;
    };
    const Case cases[] = {
        {"info --bogus", "--bogus"},
        {"info a.sgim b.sgim", "one song at a time"},
        {"info /nonexistent/song.sgim", "/nonexistent/song.sgim"},
        {"info " + garbage, "songtool_info_garbage.sgim"},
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
