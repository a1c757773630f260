#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/decompiler.h"
#include "song/song_image.h"

namespace {

const char kUsage[] =
    "usage: songtool decompile SONG.sgim\n"
    "  Prints the source of a song image on standard output; compiling it\n"
    "  gives back a song that plays exactly the same.\n";

}  // namespace

int runDecompile(int argc, char** argv) {
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 1 || argv[0][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "songtool decompile: cannot read %s\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SongView song;
    std::vector<std::string> errors;
    if (!readSongImage(bytes.data(), bytes.size(), argv[0], song, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 2;
    }
    std::string text = decompileSong(song);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
