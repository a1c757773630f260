// The Linux player as a user runs it, with ALSA's default device pointed at
// a file or at nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// BINARY_DIR comes from the build, so the tests run the freshly built player and songtool and keep
// their files in kWorkDir.
const std::string kPlayer = BINARY_DIR "/player";
const std::string kSongtool = BINARY_DIR "/songtool";
const std::string kWorkDir = BINARY_DIR "/player_end_to_end";

// An ALSA configuration of its own, in place of the system's.
std::string writeAlsaConfig(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(kWorkDir);
    const std::string path = kWorkDir + "/" + name;
    std::ofstream(path) << text;
    // The result is an environment assignment handed to runProgram, so only the child process
    // reads this configuration.
    return "ALSA_CONFIG_PATH=" + path;
}

TEST(PlayerEndToEnd, PlaysExactlyTheRenderedFramesIntoAnAlsaFile) {
    const std::string capture = kWorkDir + "/capture.raw";
    std::filesystem::create_directories(kWorkDir);
    // Removing the old capture keeps a file from an earlier run from passing the comparison.
    std::filesystem::remove(capture);
    // The file plugin writes every frame sent to the default device into the capture as raw bytes,
    // while the null slave discards the sound.
    const std::string config = writeAlsaConfig(
        "capture.conf", "pcm.!default { type file; slave.pcm { type null }; file \"" + capture +
                            "\"; format \"raw\" }\n");
    const ProgramRun run = runProgram(kPlayer, {}, {config}, kWorkDir + "/capture.out", 600);
    ASSERT_TRUE(run.exited) << "the player did not end";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "") << "no picture when the output is not a terminal";

    const std::string render = kWorkDir + "/render.raw";
    const ProgramRun rendered = runProgram(kSongtool, {"render", "--raw", "-o", render}, {},
                                           kWorkDir + "/render.out", 600);
    ASSERT_TRUE(rendered.exited && rendered.exitCode == 0) << "songtool render failed";
    // songtool's raw render is the reference the captured bytes must begin with.
    const std::string expected = readFile(render);
    const std::string played = readFile(capture);
    // The capture may be longer than the render, never shorter.
    ASSERT_GE(played.size(), expected.size());
    EXPECT_TRUE(played.compare(0, expected.size(), expected) == 0) << "the device got other frames than the render";
    // ALSA may pad the end with silence, and nothing else.
    EXPECT_EQ(played.find_first_not_of('\0', expected.size()), std::string::npos);
}

TEST(PlayerEndToEnd, WithoutAnAudioDevicePrintsTheCodeAndExitsWithZero) {
    const std::string config = writeAlsaConfig("nodevice.conf", "pcm.!default { type hw; card 99 }\n");
    const ProgramRun run = runProgram(kPlayer, {}, {config}, kWorkDir + "/nodevice.out", 60);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0);
    // This is the code the player prints when it cannot open the device, the same as in the
    // device-refused cases of the failure tests.
    EXPECT_EQ(run.output, "error:povw");
}

}  // namespace
