#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "compiler/decompiler.h"
#include "song_file.h"

namespace {

const char kUsage[] =
    "usage: songtool decompile [SONG.sgim]\n"
    "  Prints the source of a song image (default: the built-in song) on\n"
    "  standard output; compiling it gives back a song that plays exactly the same.\n";

}  // namespace

int runDecompile(int argc, char** argv) {
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 || (argc == 1 && argv[0][0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    LoadedSong song;
    if (!loadSong("decompile", argc == 1 ? argv[0] : nullptr, song)) return 2;
    std::string text = decompileSong(song.view);
    return writeStandardOutput("songtool decompile", text.data(), text.size()) ? 0 : 1;
}
