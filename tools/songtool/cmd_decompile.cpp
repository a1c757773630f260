#include <cstdio>

#include "commands.h"

int runDecompile(int, char**) {
    std::fprintf(stderr, "songtool decompile: not available in this build\n");
    return 1;
}
