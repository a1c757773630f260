// What every songtool command shares: its version, help by name, "--" before
// an operand that starts with '-'.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Exit status, or -1 when the process did not exit normally, with the text it wrote to stdout and
// stderr.
struct Outcome {
    int status;
    std::string out, err;
};

Outcome songtool(const std::string& args) {
    const std::string base = testing::TempDir() + "songtool_cli_" + std::to_string(getpid());
    // Runs through the shell with stdin from /dev/null, so a command that reads input gets end of
    // file instead of waiting. The output files are named by process id and are overwritten on
    // each call.
    const int raw = std::system((std::string(BINARY_DIR) + "/songtool " + args + " >" + base + ".out 2>" + base +
                                 ".err </dev/null").c_str());
    const auto read = [](const std::string& path) {
        std::stringstream s;
        s << std::ifstream(path).rdbuf();
        return s.str();
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(base + ".out"), read(base + ".err")};
}

}  // namespace

TEST(CommandLine, VersionNamesTheReleaseAndTheCommit) {
    // Expects a single line: three dot-separated numbers, then optionally seven or more hex digits
    // in brackets, with an optional -dirty suffix.
    const Outcome run = songtool("--version");
    EXPECT_EQ(run.status, 0) << run.err;
    // Built from a checkout, the commit follows in brackets.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(songtool \d+\.\d+\.\d+( \([0-9a-f]{7,}(-dirty)?\))?\n)")))
        << run.out;
}

TEST(CommandLine, HelpCommandIsTheCommandsOwnHelp) {
    for (const char* command : {"info", "export", "render", "screen", "compile", "decompile", "import", "speak",
                                "audition", "play", "web"}) {
        SCOPED_TRACE(command);
        // For each command, help by name must succeed, print exactly what --help prints, and
        // include the command's own usage prefix.
        const Outcome byName = songtool(std::string("help ") + command);
        const Outcome byFlag = songtool(std::string(command) + " --help");
        EXPECT_EQ(byName.status, 0) << byName.err;
        EXPECT_EQ(byName.out, byFlag.out);
        EXPECT_NE(byName.out.find(std::string("songtool ") + command), std::string::npos) << byName.out;
    }
    const Outcome unknown = songtool("help nonsense");
    // An unknown command name is a usage error with status 2, and the name appears on stderr.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'nonsense'"), std::string::npos) << unknown.err;
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    // After --, the word -missing.sgim is taken as a file name. info fails on the missing file and
    // names it, without complaining about an option.
    const Outcome info = songtool("info -- -missing.sgim");
    EXPECT_EQ(info.status, 2);
    EXPECT_EQ(info.err.find("option"), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("-missing.sgim"), std::string::npos) << info.err;
    // After "--" even "-o" is a word, not the option.
    const Outcome compile = songtool("compile -- -o x.sgim");
    EXPECT_EQ(compile.status, 2);
    EXPECT_NE(compile.err.find("more than one song source"), std::string::npos) << compile.err;
}
