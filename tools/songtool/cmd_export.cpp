#include <cstdio>
#include <string>

#include "commands.h"
#include "files/output_file.h"
#include "options.h"
#include "output_name.h"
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
    const auto noOperand = [](const char* word) {
        std::fprintf(stderr, "songtool export: unexpected argument '%s'\n%s", word, kUsage);
        return false;
    };
    const int status = parseCommandLine("export", kUsage, argc, argv, {textOption("-o", output)}, noOperand);
    if (status >= 0) return status;
    if (output == nullptr || *output == '\0') {
        std::fprintf(stderr, "songtool export: missing -o FILE.sgim\n%s", kUsage);
        return 2;
    }
    if (!outputNameFits("export", output, OutputKind::Image)) return 2;
    OutputFile out("songtool export");
    if (!out.open(output) || !out.write(embeddedSongBytes(), embeddedSongSize()) || !out.commit()) return 1;
    std::fprintf(stderr, "songtool export: wrote %s (%zu bytes)\n", output, embeddedSongSize());
    return 0;
}
