#pragma once
// Runs a program of the build with arguments and extra environment, its
// standard output going to a file, and waits for it within a time limit.
#include <string>
#include <vector>

struct ProgramRun {
    bool exited = false;  // false: killed at the time limit, or not started
    int exitCode = -1;
    std::string output;
};

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::string& outputFile, int timeLimitSeconds);

std::string readFile(const std::string& path);
