#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "song/song_image.h"

namespace {

const char kUsage[] =
    "usage: songtool export -o FILE.sgim\n"
    "\n"
    "Writes the built-in song image to FILE.sgim, byte for byte as the player\n"
    "embeds it. An existing FILE.sgim is replaced only once the new one is\n"
    "complete.\n";

}  // namespace

int runExport(int argc, char** argv) {
    const char* output = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-o") == 0) {
            const char* problem = i + 1 == argc ? "-o needs a file name" : output ? "-o given twice" : nullptr;
            if (problem) {
                std::fprintf(stderr, "songtool export: %s\n%s", problem, kUsage);
                return 2;
            }
            output = argv[++i];
        } else {
            std::fprintf(stderr, "songtool export: unexpected argument '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (!output || !*output) {
        std::fprintf(stderr, "songtool export: missing -o FILE.sgim\n%s", kUsage);
        return 2;
    }
    OutputFile out("songtool export");
    if (!out.open(output) || !out.write(embeddedSongBytes(), embeddedSongSize()) || !out.commit()) return 1;
    std::fprintf(stderr, "songtool export: wrote %s (%zu bytes)\n", output, embeddedSongSize());
    return 0;
}
