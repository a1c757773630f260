/*
 * Runs the built songtool screen command as a child process and checks its exit status and output
 * against the fixture's own drawing of the same frame. Each test builds a command line, reads
 * everything the tool prints through a pipe, and then either compares it with drawFrame or
 * pictureRows or searches it for an expected message. The tests cover the embedded song, a song
 * image written to a file first, rejected arguments and images, and a window too small to draw.
 */
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "visual/frame_fixture.h"
#include "song/song_image.h"

namespace {

struct ToolRun {
    int status;
    std::string out;  // standard output, then standard error when asked for
};

// Standard error is merged into the pipe only when withErrors is set. Otherwise it goes to
// /dev/null, so comparisons against a picture see standard output alone.
ToolRun songtool(const std::string& args, bool withErrors = false) {
    const std::string command =
        std::string(BINARY_DIR) + "/songtool screen " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    // The status stays -1 if popen fails, so a test expecting 0 or 2 fails instead of passing on
    // an empty run.
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    const int status = pclose(pipe);
    // A child ended by a signal gives -1, so it cannot be mistaken for one of the exit codes the
    // tests expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class SongtoolScreen : public FrameTest {};

TEST_F(SongtoolScreen, PrintsThePlayersBytesAndNothingMore) {
    // No image path is given to the tool here, so the expected picture is drawn from the embedded
    // song.
    song_ = embeddedSong();
    const std::string picture = drawFrame(50, 13, 120).written;
    const ToolRun plain = songtool("--size 50x13 --frame 120");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, picture);
    // Options in another order must select the same size and frame. With --lines, the output must
    // match pictureRows of the same picture at width 50.
    const ToolRun rows = songtool("--frame 120 --lines --size 50x13");
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(rows.out, pictureRows(picture, 50));
    // With no arguments, the output must equal an 80x25 picture of frame 1.
    EXPECT_EQ(songtool("").out, drawFrame(80, 25, 1).written);
}

TEST_F(SongtoolScreen, DrawsFromASongImageFile) {
    SongBuilder song;
    song.setMessage("A SONG FROM A FILE");
    const std::string path = std::string(BINARY_DIR) + "/screen_test_song.sgim";
    const std::vector<uint8_t> image = song.image();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // songtool reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    use(song);
    const ToolRun run = songtool(path + " --size 30x4 --frame 5");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, drawFrame(30, 4, 5).written);
    // 18 is the length of the message, which must appear at the very start of the picture.
    EXPECT_EQ(run.out.substr(0, 18), "A SONG FROM A FILE");
}

TEST_F(SongtoolScreen, RefusesBadArgumentsAndBadImages) {
    const std::string garbage = std::string(BINARY_DIR) + "/screen_test_garbage.sgim";
    std::ofstream(garbage, std::ios::binary) << "not a song image";
    struct Case {
        std::string args;
        int status;
        std::string message;  // part of what the user is told
    };
    const Case cases[] = {
        {"--help", 0, "usage: songtool screen"},
        {"--size 80", 2, "bad size"},
        {"--size 0x25", 2, "bad size"},
        {"--size 80x25x3", 2, "bad size"},
        {"--size -80x25", 2, "bad size"},
        {"--frame 0", 2, "bad frame"},
        {"--frame 4294967296", 2, "bad frame"},
        {"--frame 1e3", 2, "bad frame"},
        {"--frame", 2, "unknown or incomplete option"},
        {"--colour", 2, "unknown or incomplete option"},
        {"a.sgim b.sgim", 2, "more than one song image"},
        {"/nonexistent/song.sgim", 2, "cannot read /nonexistent/song.sgim"},
        {garbage, 2, garbage},
    };
    for (const Case& c : cases) {
        // Errors are merged so that messages written to standard error can be found in out.
        const ToolRun run = songtool(c.args, true);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << ": " << run.out;
    }
}

TEST_F(SongtoolScreen, WindowOfOneRowPrintsNothingAndSaysWhy) {
    const ToolRun run = songtool("--size 80x1", true);
    EXPECT_EQ(run.status, 0);
    // A one-row window still exits with 0, and this line is the whole output.
    EXPECT_EQ(run.out, "songtool screen: a window of fewer than two rows shows no picture\n");
}

}  // namespace
