#include <cstdio>

#include "commands.h"

int runExport(int, char**) {
    std::fprintf(stderr, "songtool export: not available in this build\n");
    return 1;
}
