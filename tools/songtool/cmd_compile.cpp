#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "file_arguments.h"
#include "compiler/compile_file.h"
#include "sequencer/song_figures.h"
#include "song/song_view.h"

namespace {

const char kUsage[] =
    "usage: songtool compile SONG.txt -o SONG.sgim [--stats]\n"
    "  Compiles song source (see docs/song-format.md) into a song image.\n"
    "  --stats  print the size of every section\n";

}  // namespace

int runCompile(int argc, char** argv) {
    std::string input, output;
    bool stats = false;
    FileArguments spec{"compile", kUsage, "the song source to compile", "-o SONG.sgim, the image to write"};
    spec.flag = [&stats](const char* flag) { return std::strcmp(flag, "--stats") == 0 && (stats = true); };
    if (int status = readFileArguments(spec, argc, argv, input, output); status >= 0) return status;
    SongTables tables;
    std::vector<uint8_t> image;
    int errors = 0;
    if (!compileAndReport(input, tables, image, errors)) {
        std::fprintf(stderr, "songtool compile: %d error(s); %s was not written\n", errors, output.c_str());
        return 2;
    }
    std::string error;
    if (!writeBytesToFile(output, image, error)) {
        std::fprintf(stderr, "songtool compile: cannot write %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    if (stats) {
        for (int i = 0; i < kSectionCount; ++i) {
            SectionId id = tables.order[i];
            std::printf("%s %8zu bytes\n", sectionTag(id), tables.bytes[id].size());
        }
        std::printf("image %6zu bytes\n", image.size());
        SongFigures f = songFigures(tables.view());
        const TrackFigures& s = f.song;
        std::printf("\n%u note-ons, %u note-offs, %u parameter sets, %u preset loads\n", s.noteOns, s.noteOffs,
                    s.paramSets, s.presetLoads);
        std::printf("%u pattern references to %u distinct patterns\n", s.patternRefs, s.distinctPatterns);
        std::printf("plays %.2f s (%llu buffers)\n", f.seconds, static_cast<unsigned long long>(f.buffers));
    }
    return 0;
}
