#include <cstdio>
#include <string>

#include "commands.h"
#include "compiler/decompile/decompiler.h"
#include "files/output_file.h"
#include "instrument_probe.h"
#include "options.h"
#include "song_file.h"

namespace {

const char kUsage[] =
    "usage: songtool decompile [SONG.sgim]\n"
    "  Prints the source of a song image (default: the built-in song) on\n"
    "  standard output; compiling it gives back a song that plays exactly the same.\n"
    "  An instrument that clips far over full scale is written with 'allow clipping',\n"
    "  which an image does not keep, so that the source compiles.\n";

}  // namespace

int runDecompile(int argc, char** argv) {
    const char* path = nullptr;
    const int status = parseCommandLine("decompile", kUsage, argc, argv, {},
                                        oneOperand("decompile", kUsage, "song image", path));
    if (status >= 0) return status;
    LoadedSong song;
    if (!loadSong("decompile", path, song)) return 2;
    const InstrumentProbe probe = probeInstruments;
    const std::string text = decompileSong(song.view, &probe);
    return writeStandardOutput("songtool decompile", text.data(), text.size()) ? 0 : 1;
}
