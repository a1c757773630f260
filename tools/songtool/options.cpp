/*
 * Reads a command's words: numbers in plain decimal, a table of options whose take functions store
 * values in the caller's variables, and operands passed to a callback. parseFileToFile builds on
 * parseCommandLine by adding -o and a single input operand, then checking that both were given and
 * that the output name fits. Each function prints its own refusals on standard error, so callers
 * only pass the status on.
 */
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parseWholeNumber(const char* text, uint64_t low, uint64_t high, uint64_t& out) {
    // The digit test refuses signs, spaces, hex and exponents that strtoull would accept; errno
    // then catches values past its range, such as twenty-one nines.
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

// Accepts "12" or "0.35" but not ".5", "5." or "1e3": both sides of a dot need a digit, and
// nothing else may follow.
bool parseDecimal(const char* text, double high, double& out) {
    const size_t whole = std::strspn(text, "0123456789");
    if (whole == 0) return false;
    const char* rest = text + whole;
    if (*rest == '.') {
        const size_t fraction = std::strspn(rest + 1, "0123456789");
        if (fraction == 0) return false;
        rest += 1 + fraction;
    }
    if (*rest != '\0') return false;
    out = std::strtod(text, nullptr);
    return out <= high;
}

bool SeenOptions::twice(const char* option) {
    for (int i = 0; i < count_; ++i) {
        if (std::strcmp(seen_[i], option) == 0) {
            std::fprintf(stderr, "songtool %s: %s is given more than once\n", command_, option);
            return true;
        }
    }
    // A name is recorded only while fewer than 16 are held.
    if (count_ < 16) seen_[count_++] = option;
    return false;
}

// Each lambda holds a reference to the caller's variable, which must therefore outlive the Option.
Option flagOption(const char* name, bool& on) {
    return {name, Option::Flag, [&on](const char*) { return on = true; }};
}

Option textOption(const char* name, const char*& text) {
    return {name, Option::Value, [&text](const char* value) {
                // The pointer kept is the argv word itself, not a copy.
                text = value;
                return true;
            }};
}

Option listOption(const char* name, std::vector<std::string>& values) {
    return {name, Option::Repeated, [&values](const char* value) {
                values.push_back(value);
                return true;
            }};
}

int parseCommandLine(const char* command, const char* usage, int argc, char** argv,
                     const std::vector<Option>& options, const std::function<bool(const char* word)>& operand) {
    SeenOptions seen(command);
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (optionsEnded) {
            if (!operand(word)) return 2;
            continue;
        }
        if (std::strcmp(word, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        const Option* option = nullptr;
        for (const Option& o : options) {
            // An option that takes a value matches only when a word follows it, so "--seconds" as
            // the last word falls to the incomplete-option error below.
            if (std::strcmp(word, o.name) == 0 && (o.kind == Option::Flag || i + 1 < argc)) option = &o;
        }
        if (option != nullptr) {
            // Repeated options skip this check and may appear any number of times.
            if (option->kind != Option::Repeated && seen.twice(option->name)) return 2;
            // The pre-increment consumes the value, so the loop does not read it again as an
            // operand.
            if (!option->take(option->kind == Option::Flag ? nullptr : argv[++i])) return 2;
        } else if (word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "songtool %s: unknown or incomplete option '%s'\n%s", command, word, usage);
            return 2;
        } else if (!operand(word)) {
            return 2;
        }
    }
    // -1 rather than 0 lets callers tell "carry on" apart from an exit status.
    return -1;
}

std::function<bool(const char*)> oneOperand(const char* command, const char* usage, const char* what,
                                            const char*& path) {
    return [=, &path](const char* word) {
        if (path == nullptr) {
            path = word;
            return true;
        }
        std::fprintf(stderr, "songtool %s: more than one %s given\n%s", command, what, usage);
        return false;
    };
}

int parseFileToFile(const FileToFile& c, int argc, char** argv, std::vector<Option> options, const char*& input,
                    const char*& output) {
    options.push_back(textOption("-o", output));
    const int status =
        parseCommandLine(c.command, c.usage, argc, argv, options, oneOperand(c.command, c.usage, c.inputWhat, input));
    if (status >= 0) return status;
    if (input == nullptr || output == nullptr) {
        // "the " is added only before the input's description, since outputWhat already reads as
        // "-o SONG.sgim, ...".
        std::fprintf(stderr, "songtool %s: missing %s%s\n%s", c.command, input == nullptr ? "the " : "",
                     input == nullptr ? c.inputWhat : c.outputWhat, c.usage);
        return 2;
    }
    return outputNameFits(c.command, output, c.writes) ? -1 : 2;
}
