#pragma once
// The arguments of a command that turns one file into another:
// INPUT -o OUTPUT, --help, and the command's own flags.
#include <functional>
#include <string>

struct FileArguments {
    const char* command;     // "compile"
    const char* usage;       // printed for --help and after a mistake
    const char* inputWhat;   // "the song source to compile"
    const char* outputWhat;  // "-o SONG.sgim, the image to write"
    std::function<bool(const char* flag)> flag = [](const char*) { return false; };
};

// Fills input and output; returns -1 to go on, or the exit status to return
// (0 after --help, 2 after a mistake, which it has reported).
int readFileArguments(const FileArguments& arguments, int argc, char** argv, std::string& input, std::string& output);
