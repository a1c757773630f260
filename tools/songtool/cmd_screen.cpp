#include <cstdio>

#include "commands.h"

int runScreen(int, char**) {
    std::fprintf(stderr, "songtool screen: not available in this build\n");
    return 1;
}
