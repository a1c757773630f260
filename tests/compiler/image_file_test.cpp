// Writing an image never costs the file that stood at the target before.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "compiler/compile_file.h"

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
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0) << "the partial file was left behind";

    std::string error;
    ASSERT_TRUE(writeBytesToFile(path, {1, 2, 3}, error)) << error;
    EXPECT_EQ(slurp(path), std::string("\x01\x02\x03"));
    std::remove(path.c_str());
}
