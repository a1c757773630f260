// songtool play as a user runs it, with ALSA's default device pointed at a
// file, or at a pipe the test reads at its own pace.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "player/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kSongtool = BINARY_DIR "/songtool";
const std::string kExample = SOURCE_DIR "/song/examples/first-tune.txt";

// Each process gets its own directory under BINARY_DIR, named by its pid, so parallel test runs do
// not share files. SetUp creates it and TearDown removes it with everything in it, so every path
// from file() lasts only for one test.
class SongtoolPlay : public ::testing::Test {
protected:
    fs::path dir_ = fs::path(BINARY_DIR) / ("songtool_play_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // ALSA's default device writes what it plays into `target`.
    std::string sinkInto(const std::string& target) const {
        // The ALSA config replaces the default PCM with a file plugin. It writes every frame
        // played, unformatted, into `target` and hands the audio on to the null device. The result
        // is a NAME=value string for runProgram's environment list, so only that child reads this
        // config.
        std::ofstream(file("alsa.conf")) << "pcm.!default { type file; slave.pcm { type null }; file \"" << target
                                         << "\"; format \"raw\" }\n";
        return "ALSA_CONFIG_PATH=" + file("alsa.conf");
    }

    // "render" is put in front of the caller's options and the raw output to render.raw after
    // them, so play and render see the same options in the same order. A failed run is recorded,
    // but the file's bytes are still returned, so the comparison that follows fails instead of
    // aborting.
    std::string rendered(std::vector<std::string> args) const {
        args.insert(args.begin(), "render");
        args.insert(args.end(), {"--raw", "-o", file("render.raw")});
        const ProgramRun run = runProgram(kSongtool, args, {}, file("render.out"), 300);
        EXPECT_TRUE(run.exited && run.exitCode == 0) << "songtool render failed";
        return readFile(file("render.raw"));
    }
};

// The device may pad the end with silence, and nothing else.
void expectPlayed(const std::string& played, const std::string& expected, const std::string& what) {
    // The played bytes must begin with exactly the rendered bytes, and anything after them must be
    // zero. For example, a 400-byte render against a 512-byte capture passes only if bytes 400 to
    // 511 are all '\0'. The ASSERT on size stops the test before compare could run past the end.
    ASSERT_GE(played.size(), expected.size()) << what;
    EXPECT_TRUE(played.compare(0, expected.size(), expected) == 0) << what << ": other frames than the render";
    EXPECT_EQ(played.find_first_not_of('\0', expected.size()), std::string::npos) << what;
}

// Each case passes the same arguments to play and to render. The last case names no song file, so
// both commands fall back to the same default song.
TEST_F(SongtoolPlay, PlaysExactlyWhatRenderWritesForTheSameOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {kExample},
        {kExample, "--from", "bar 3", "--to", "5:2"},
        {kExample, "--to", "6s", "--solo", "lead,0.2"},
        {kExample, "--from", "2.5s", "--to", "7s", "--mute", "drum"},
        {"--from", "20s", "--to", "21s", "--mute", "vocoder-a,0"},
    };
    const std::string capture = file("capture.raw");
    for (const std::vector<std::string>& args : cases) {
        std::string what;
        for (const std::string& a : args) what += a + " ";
        // The capture file is removed first, so bytes left by the previous case cannot pass as
        // this case's playback.
        fs::remove(capture);
        std::vector<std::string> play = args;
        play.insert(play.begin(), "play");
        const ProgramRun run = runProgram(kSongtool, play, {sinkInto(capture)}, file("play.out"), 300);
        ASSERT_TRUE(run.exited) << what << "did not end";
        EXPECT_EQ(run.exitCode, 0) << what;
        // The child's output goes to play.out rather than a terminal, so play must print no status
        // line at all.
        EXPECT_EQ(run.output, "") << "no status line when the output is not a terminal";
        expectPlayed(readFile(capture), rendered(args), what);
    }
}

// The default device is pointed at hardware card 99, which the test expects not to exist. The
// command goes through sh so that stderr lands in err.txt, and the run has a limit of 60 so a hang
// shows up as `exited` being false.
TEST_F(SongtoolPlay, WithoutAnAudioDeviceSaysSoAndFails) {
    std::ofstream(file("none.conf")) << "pcm.!default { type hw; card 99 }\n";
    const ProgramRun run = runProgram("/bin/sh", {"-c", kSongtool + " play --to 1s 2>" + file("err.txt")},
                                      {"ALSA_CONFIG_PATH=" + file("none.conf")}, file("none.out"), 60);
    ASSERT_TRUE(run.exited) << "hung without a device";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(readFile(file("err.txt")).find("songtool play: no audio device"), std::string::npos);
}

// Waits until the file holds `text`; false after ten seconds.
bool waitFor(const std::string& path, const std::string& text) {
    // 500 polls of 20 ms give the ten seconds. The whole file is read again each time, so text
    // that arrives across several writes is still found.
    for (int i = 0; i < 500; ++i) {
        if (readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string readBytes(int fd, size_t count) {
    std::string bytes;
    char chunk[65536];
    // Reads from a pipe may return fewer bytes than asked for, so the loop keeps reading until
    // `count` bytes are in. It stops early, returning fewer, at end of file or on an error.
    while (count > 0) {
        const ssize_t n = ::read(fd, chunk, std::min(count, sizeof chunk));
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        count -= static_cast<size_t>(n);
    }
    return bytes;
}

TEST_F(SongtoolPlay, WatchGoesOnWithTheSavedSongFromTheSamePlaceAndSurvivesABrokenEdit) {
    const std::string original = readFile(kExample);
    std::string edited = original;
    // Only the oscillator gain changes. The ASSERT makes sure the example still contains that
    // exact line, so the edit really changes the song.
    const std::string from = "  osc0.gain 0.9\n", to = "  osc0.gain 0.3\n";
    ASSERT_NE(edited.find(from), std::string::npos);
    edited.replace(edited.find(from), from.size(), to);
    std::ofstream(file("song.txt")) << original;
    std::ofstream(file("edited.txt")) << edited;
    // These are the reference renders of the first five seconds of the old song and of the edited
    // one. The heard stream is compared against both.
    const std::string before = rendered({file("song.txt"), "--to", "5s"});
    const std::string after = rendered({file("edited.txt"), "--to", "5s"});

    const std::string pipe = file("device.pipe");
    // The FIFO lets the test set the pace: the file plugin blocks on a full pipe until the test
    // reads. Because of that, the edits land at a known point in playback.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string err = file("err.txt");
    ProgramRun run;
    // runProgram blocks until songtool exits, so it runs on another thread while this one reads
    // the pipe. `run` is only read after join.
    std::thread player([&] {
        run = runProgram("/bin/sh", {"-c", kSongtool + " play " + file("song.txt") + " --watch --to 5s 2>" + err},
                         {sinkInto(pipe)}, file("watch.out"), 120);
    });
    // Opening a FIFO for reading blocks until the player opens it for writing.
    const int device = open(pipe.c_str(), O_RDONLY);
    ASSERT_GE(device, 0);
    // One second heard, then the edit: the device waits while nobody reads.
    std::string heard = readBytes(device, 44100 * 4);
    // The edit is saved while the player is held up, after exactly one second (44100 frames of 4
    // bytes) has been read.
    std::ofstream(file("song.txt")) << edited;
    EXPECT_TRUE(waitFor(err, "now playing the new song")) << readFile(err);
    heard += readBytes(device, 44100 * 4);
    // A pattern that cannot compile is appended. The player must report it and keep playing the
    // edited song.
    std::ofstream(file("song.txt")) << edited << "\npattern broken\n  X-9\nend\n";
    EXPECT_TRUE(waitFor(err, "the old song plays on")) << readFile(err);
    // This read asks for far more than five seconds of audio. It returns when the player closes
    // the pipe at --to 5s.
    heard += readBytes(device, 1 << 24);
    close(device);
    player.join();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);

    ASSERT_GE(heard.size(), before.size());
    // `change` is the first byte at which what was heard differs from the old song's render.
    size_t change = 0;
    while (change < before.size() && heard[change] == before[change]) ++change;
    // The switch cannot come before the first second, because the edit was saved only after that
    // second had been read. It must come within four seconds of the start.
    EXPECT_GE(change, 44100u * 4) << "the old song played to the edit";
    EXPECT_LT(change, 4u * 44100 * 4) << "the new song was heard soon after the edit";
    // From `change` to the end, the heard bytes must equal the edited render at the same offset.
    // This shows playback went on from the same position rather than restarting, and kept going
    // through the broken edit.
    EXPECT_TRUE(heard.compare(change, before.size() - change, after, change, before.size() - change) == 0)
        << "the new song went on from the same place, and on past the broken edit";
}

}  // namespace
