/*
 * Starts a program in a forked child, with its standard input and error on /dev/null and its
 * standard output in a file, then polls every 20 ms until the child ends or a deadline passes. The
 * output file is read back in both cases, so a killed run still returns what it printed.
 */
#include "run_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::string& outputFile, int timeLimitSeconds) {
    ProgramRun run;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int devNull = open("/dev/null", O_RDWR);
        // Exit code 127 from the child means a file could not be opened or execv failed; the
        // parent reports it as a normal exit.
        if (out < 0 || devNull < 0) _exit(127);
        dup2(devNull, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // Past the deadline the child is killed and reaped, and the result keeps exited false and
        // exitCode -1.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.output = readFile(outputFile);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.output = readFile(outputFile);
    return run;
}
