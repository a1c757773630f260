// Writing an image never costs the file that stood at the target before.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/output_file.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(ImageFile, FailedWriteLeavesTheOldFileWhole) {
    const std::string path = testing::TempDir() + "image_file_" + std::to_string(getpid()) + ".sgim";
    std::ofstream(path, std::ios::binary) << "the good image";
    // A child whose files may not grow past 100 bytes: the write of 100,000
    // bytes fails part-way, as on a full disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        std::string error;
        const bool written = writeBytesToFile(path, std::vector<uint8_t>(100000, 7), error);
        _exit(!written && !error.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report its failure";
    EXPECT_EQ(slurp(path), "the good image");
    const std::string base = path.substr(path.find_last_of('/') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir()))
        EXPECT_NE(entry.path().filename().string().rfind("." + base + ".", 0), 0u)
            << "the partial file was left behind: " << entry.path();

    std::string error;
    ASSERT_TRUE(writeBytesToFile(path, {1, 2, 3}, error)) << error;
    EXPECT_EQ(slurp(path), std::string("\x01\x02\x03"));
    std::remove(path.c_str());
}
