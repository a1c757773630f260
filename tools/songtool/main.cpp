#include <cstdio>
#include <cstring>

#include "commands.h"
#include "synth/flush_to_zero.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"info", runInfo, "info [SONG.sgim] [--json]     figures of a song (default: the built-in song)"},
    {"export", runExport, "export -o FILE.sgim            write the built-in song image to a file"},
    {"render", runRender, "render [SONG.sgim] -o OUT.wav render the frames the player would play"},
    {"screen", runScreen, "screen [SONG.sgim] --size WxH --frame F   one console picture"},
    {"compile", runCompile, "compile SONG.txt -o SONG.sgim  compile song source into an image"},
    {"decompile", runDecompile, "decompile SONG.sgim           print the source of an image"},
    {"import", runImport, "import SONG.mid -o SONG.txt    write a MIDI file as song source"},
};

void printUsage(FILE* out) {
    std::fprintf(out, "usage: songtool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out, "\n'songtool COMMAND --help' tells more about a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    enableFlushToZero();
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printUsage(stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "songtool: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
