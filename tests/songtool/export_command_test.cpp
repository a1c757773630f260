// songtool export writes the built-in image byte for byte, and fails clearly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "song/song_image.h"

namespace {

namespace fs = std::filesystem;

// Runs the built binary with stderr discarded and returns its exit status, or -1 if it did not
// exit normally.
int songtool(const std::string& args) {
    const std::string command = std::string(BINARY_DIR) + "/songtool " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SongtoolExport, WritesTheEmbeddedImage) {
    // The directory is per process and starts with a file of other content, so the test shows that
    // export replaces an existing file.
    const fs::path dir = fs::temp_directory_path() / ("export_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "song.sgim";
    {
        std::ofstream old(file);
        old << "an older file it replaces";
    }
    ASSERT_EQ(songtool("export -o " + file.string()), 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, std::vector<uint8_t>(embeddedSongBytes(), embeddedSongBytes() + embeddedSongSize()));
    // No leftover .part file may remain after a successful write.
    EXPECT_FALSE(fs::exists(dir / "song.sgim.part"));
    fs::remove_all(dir);
}

TEST(SongtoolExport, RefusesBadUsageAndReportsWriteFailures) {
    // Missing or extra arguments exit 2, an unwritable path exits 1, and --help exits 0.
    EXPECT_EQ(songtool("export"), 2);
    EXPECT_EQ(songtool("export -o"), 2);
    EXPECT_EQ(songtool("export -o a.sgim extra"), 2);
    EXPECT_EQ(songtool("export -o /nonexistent-dir/song.sgim"), 1);
    EXPECT_EQ(songtool("export --help"), 0);
}

}  // namespace
