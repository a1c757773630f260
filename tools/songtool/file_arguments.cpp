/*
 * Reads one input operand, an -o output and the command's own flags into two strings. It returns 0
 * after printing usage for --help or -h, and 2 with usage on stderr for an unexpected or missing
 * argument. It returns -1 when both strings are set.
 */
#include "file_arguments.h"

#include <cstdio>
#include <cstring>

int readFileArguments(const FileArguments& arguments, int argc, char** argv, std::string& input, std::string& output) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(arguments.usage, stdout);
            return 0;
        }
        // A trailing -o has no value. It then falls to the flag test and, starting with '-', is
        // reported as unexpected.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (arguments.flag(argv[i])) {
            continue;
        } else if (argv[i][0] != '-' && input.empty()) {
            input = argv[i];
        } else {
            std::fprintf(stderr, "songtool %s: unexpected argument '%s'\n%s", arguments.command, argv[i], arguments.usage);
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "songtool %s: missing %s\n%s", arguments.command,
                     input.empty() ? arguments.inputWhat : arguments.outputWhat, arguments.usage);
        return 2;
    }
    return -1;
}
