#pragma once
// The command line of a command: numbers in plain decimal only, so that
// "0x10", "1e3", "inf" or " 5" never mean something the user did not write,
// and the options read from a table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output_name.h"

// Digits only, from low to high.
bool parseWholeNumber(const char* text, uint64_t low, uint64_t high, uint64_t& out);

// Digits with an optional decimal fraction ("12", "0.35"), at most `high`.
bool parseDecimal(const char* text, double high, double& out);

// Remembers which options a command has seen, to refuse one given twice:
//   if (seen.twice("--seconds")) return 2;   // the message is printed
struct SeenOptions {
    explicit SeenOptions(const char* command) : command_(command) {}
    bool twice(const char* option);

private:
    const char* command_;
    const char* seen_[16] = {};
    int count_ = 0;
};

// ---- a command's options, as a table ----------------------------------

struct Option {
    enum Kind {
        Flag,      // on its own: --raw
        Value,     // takes the next word, once: --from 12s
        Repeated,  // takes the next word, as often as it is given: --solo 0.2
    };
    const char* name;
    Kind kind;
    // Takes the value (null for a flag); false after printing why it is refused.
    std::function<bool(const char* value)> take;
};

// The common kinds: a flag that sets `on`, a value kept as written, and a
// value added to a list.
Option flagOption(const char* name, bool& on);
Option textOption(const char* name, const char*& text);
Option listOption(const char* name, std::vector<std::string>& values);

// Reads the words after "songtool COMMAND". "--help" or "-h" prints `usage`
// on standard output; an option of the table takes its value; a flag or a
// value given twice, or any other word that starts with '-' (but "-" alone),
// is refused; every other word goes to `operand`, which may refuse it after
// printing why. After "--" every word is an operand, so that one may start
// with '-'. Returns -1 when every word was taken, else the exit status:
// 0 after the help, 2 after a refusal.
int parseCommandLine(const char* command, const char* usage, int argc, char** argv,
                     const std::vector<Option>& options, const std::function<bool(const char* word)>& operand);

// An operand for a command that takes at most one: it lands in `path`, and a
// second is refused as "more than one WHAT given".
std::function<bool(const char*)> oneOperand(const char* command, const char* usage, const char* what,
                                            const char*& path);

// The words of a command that turns one file into another: INPUT -o OUTPUT
// and the command's own `options`. Both must be given, and OUTPUT's name
// must fit `writes`. Returns -1 when they are, else the exit status, as
// parseCommandLine does.
struct FileToFile {
    const char* command;     // "compile"
    const char* usage;
    const char* inputWhat;   // "song source", as in "missing the song source"
    const char* outputWhat;  // "-o SONG.sgim, the image to write"
    OutputKind writes;
};
int parseFileToFile(const FileToFile& command, int argc, char** argv, std::vector<Option> options,
                    const char*& input, const char*& output);
