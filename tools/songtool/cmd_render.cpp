#include <cstdio>

#include "commands.h"

int runRender(int, char**) {
    std::fprintf(stderr, "songtool render: not available in this build\n");
    return 1;
}
