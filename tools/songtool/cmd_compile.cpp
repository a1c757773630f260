#include <cstdio>

#include "commands.h"

int runCompile(int, char**) {
    std::fprintf(stderr, "songtool compile: not available in this build\n");
    return 1;
}
