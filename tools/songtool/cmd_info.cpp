#include <cstdio>

#include "commands.h"

int runInfo(int, char**) {
    std::fprintf(stderr, "songtool info: not available in this build\n");
    return 1;
}
