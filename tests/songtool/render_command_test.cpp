// songtool render as a user runs it: the file it writes holds exactly the
// frames of the shared render, and a failure leaves no file behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/engine_fixture.h"
#include "engine/render_song.h"
#include "song/song_image.h"

namespace {

namespace fs = std::filesystem;

// `status` is the exit code, or -1 when the process did not exit normally.
struct ToolRun {
    int status;
    std::string output;  // standard output
};

// ctest runs tests side by side: every process keeps its files apart.
fs::path scratch(const std::string& name) {
    return fs::path(testing::TempDir()) / ("songtool_render_" + std::to_string(::getpid()) + "_" + name);
}

// The command runs through the shell with stderr sent to the scratch file, while stdout is read
// through popen until end of file. The status comes from pclose's wait status.
ToolRun songtool(const std::string& args) {
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " 2>" + scratch("stderr.txt").string();
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// This returns the stderr of the most recent songtool call, since each call overwrites the file.
std::string lastStderr() {
    std::ifstream in(scratch("stderr.txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first `frames` frames of the built-in song as the player plays them.
std::string expectedFrames(uint32_t frames) {
    std::string bytes;
    // renderSong hands over blocks of n frames of 4 bytes each. The callback keeps only the frames
    // still missing and returns false once `frames` is reached. With frames 4410 and blocks of
    // 4096, say, it keeps 4096 and returns true, then keeps 314 and returns false. The subtraction
    // cannot wrap, because `bytes` never holds more than `frames` frames.
    renderSong(embeddedSong(), [&](const uint32_t* f, uint32_t n) {
        const uint32_t take = std::min<uint32_t>(n, frames - static_cast<uint32_t>(bytes.size() / 4));
        bytes.append(reinterpret_cast<const char*>(f), take * 4);
        return bytes.size() / 4 < frames;
    });
    return bytes;
}

uint32_t le32(const std::string& s, size_t at) {
    // The value is read little-endian from four bytes. The top byte is widened to uint32_t before
    // its shift by 24, so a byte of 0x80 or more never shifts into an int's sign bit.
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// Each test starts with an empty `dir_`, and filesLeft lists what a run leaves there. TearDown
// also removes the stderr scratch file, which lies outside `dir_`.
class SongtoolRender : public ::testing::Test {
protected:
    fs::path dir_ = scratch("files");
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        fs::remove(scratch("stderr.txt"));
    }
    std::vector<fs::path> filesLeft() const {
        return {fs::directory_iterator(dir_), fs::directory_iterator()};
    }
};

TEST_F(SongtoolRender, WaveFileHoldsTheRenderedFramesBehindAStandardHeader) {
    const fs::path wav = dir_ / "out.wav";
    // 0.1 s at 44100 frames per second is 4410 frames of 4 bytes, behind a 44-byte header. The
    // RIFF size covers everything after its first 8 bytes: 36 plus the data.
    ASSERT_EQ(songtool("render --seconds 0.1 -o " + wav.string()).status, 0) << lastStderr();
    EXPECT_NE(lastStderr().find("4410 frames (0.10 s)"), std::string::npos) << lastStderr();
    const std::string file = readAll(wav);
    ASSERT_EQ(file.size(), 44u + 4410u * 4u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(file, 4), 36u + 4410u * 4u);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    const std::string format = file.substr(16, 20);
    const char expectedFormat[20] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, static_cast<char>(0xAC), 0, 0,
                                     0x10, static_cast<char>(0xB1), 2, 0, 4, 0, 16, 0};
    EXPECT_EQ(format, std::string(expectedFormat, 20));
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(le32(file, 40), 4410u * 4u);
    // The data chunk must hold exactly the first 4410 frames the shared render produces.
    EXPECT_TRUE(file.substr(44) == expectedFrames(4410)) << "frames differ from the render";
    // The one file left is out.wav itself. Any other file would be a temporary the command failed
    // to clean up.
    EXPECT_EQ(filesLeft().size(), 1u) << "a temporary file was left";
}

TEST_F(SongtoolRender, RawOutputToStandardOutputIsTheFramesAlone) {
    // "-o -" sends the output to stdout, where popen collects it. 0.05 s is 2205 frames.
    const ToolRun run = songtool("render --raw --seconds 0.05 -o -");
    ASSERT_EQ(run.status, 0) << lastStderr();
    EXPECT_TRUE(run.output == expectedFrames(2205));
}

TEST_F(SongtoolRender, SecondsCountWholeFramesAsWritten) {
    // 0.35 and 1.13 lie just below their decimal values in binary; the
    // frames asked for are still 15,435 and 49,833.
    struct Case {
        const char* seconds;
        size_t frames;
    };
    // 0.00001 s is 0.441 of a frame and must give empty output, just as 0 does.
    for (const Case& c : {Case{"0.35", 15435}, Case{"1.13", 49833}, Case{"0.00001", 0}, Case{"0", 0}}) {
        const ToolRun run = songtool(std::string("render --raw --seconds ") + c.seconds + " -o -");
        ASSERT_EQ(run.status, 0) << c.seconds << ": " << lastStderr();
        EXPECT_EQ(run.output.size(), c.frames * 4) << c.seconds;
    }
}

TEST_F(SongtoolRender, RefusalsLeaveNoFile) {
    const fs::path bad = dir_ / "bad.sgim";
    std::ofstream(bad, std::ios::binary) << "not a song image";
    const fs::path wav = dir_ / "out.wav";
    struct Case {
        std::string args;
        int status;
    };
    // The bad image, the missing file, the unreadable --seconds value and the missing -o all exit
    // with 2. The folder that does not exist exits with 1.
    const Case cases[] = {
        {"render " + bad.string() + " -o " + wav.string(), 2},
        {"render " + (dir_ / "missing.sgim").string() + " -o " + wav.string(), 2},
        {"render --seconds x -o " + wav.string(), 2},
        {"render", 2},
        {"render -o " + (dir_ / "no" / "such" / "folder.wav").string(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(songtool(c.args).status, c.status) << c.args;
        EXPECT_FALSE(lastStderr().empty()) << c.args << " said nothing";
        // The only file allowed in `dir_` is bad.sgim, so no refusal may leave even a partial
        // out.wav.
        EXPECT_EQ(filesLeft().size(), 1u) << c.args << " left a file";
    }
}

TEST_F(SongtoolRender, HelpGoesToStandardOutput) {
    const ToolRun run = songtool("render --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: songtool render"), std::string::npos);
}

}  // namespace
