/*
 * Compiles a song source file into a song image, and can print the size of each section and
 * figures found by following the sequencer. runCompile reads the input and -o output through
 * parseFileToFile. compileAndReport then fills the section tables and the image, counts errors,
 * collects every file read, and measures instruments through the probe. Only a successful compile
 * reaches OutputFile, which is opened with those source files. The stats are printed only once the
 * image is committed.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "instrument_probe.h"
#include "compiler/compile_file.h"
#include "files/output_file.h"
#include "options.h"
#include "player/player_context.h"
#include "sequencer/song_figures.h"
#include "song/song_view.h"

namespace {

const char kUsage[] =
    "usage: songtool compile SONG.txt -o SONG.sgim [--stats]\n"
    "  Compiles song source (see docs/song-format.md) into a song image.\n"
    "  Every instrument the song plays is rendered briefly at its lowest and\n"
    "  highest note and at C-4 and G-4; a warning names the setting to fix\n"
    "  where one is silent, clips, dies at once or keeps one pitch.\n"
    "  --stats  print the size of every section\n";

}  // namespace

int runCompile(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    bool stats = false;
    const FileToFile command{"compile", kUsage, "song source", "-o SONG.sgim, the image to write", OutputKind::Image};
    // A status of 0 or more ends the command with that exit code, for example after help or a
    // usage error; a negative one means the arguments were accepted.
    if (const int status = parseFileToFile(command, argc, argv, {flagOption("--stats", stats)}, input, output);
        status >= 0)
        return status;
    SongTables tables;
    std::vector<uint8_t> image;
    int errors = 0;
    std::vector<std::string> sources;
    const InstrumentProbe probe = probeInstruments;
    // A failed compile writes nothing, so any existing output stays as it was; exit 2 for a bad
    // song keeps it apart from a failed write, which exits 1.
    if (!compileAndReport(input, tables, image, errors, &sources, &probe)) {
        std::fprintf(stderr, "songtool compile: %d error(s); %s was not written\n", errors, output);
        return 2;
    }
    OutputFile out("songtool compile");
    if (!out.open(output, sources) || !out.write(image.data(), image.size()) || !out.commit()) return 1;
    if (stats) {
        // Sections print in the order held in tables.order, and each one's size is looked up by
        // its id in tables.bytes.
        for (int i = 0; i < kSectionCount; ++i) {
            SectionId id = tables.order[i];
            std::printf("%s %8zu bytes\n", sectionTag(id), tables.bytes[id].size());
        }
        std::printf("image %6zu bytes\n", image.size());
        // The sequencer is followed only up to kFollowedSamples; a song still playing there leaves
        // f.complete false, and only a lower bound on its length is printed.
        SongFigures f = songFigures(tables.view(), kFollowedSamples);
        const TrackFigures& s = f.song;
        std::printf("\n%u note-ons, %u note-offs, %u parameter sets, %u preset loads\n", s.noteOns, s.noteOffs,
                    s.paramSets, s.presetLoads);
        std::printf("%u pattern references to %u distinct patterns\n", s.patternRefs, s.distinctPatterns);
        if (f.complete) {
            std::printf("plays %.2f s (%llu buffers)\n", f.seconds, static_cast<unsigned long long>(f.buffers));
        } else {
            std::printf("plays longer than %.2f s, the furthest songtool follows a song\n",
                        static_cast<double>(kFollowedSamples) / kSampleRate);
        }
    }
    return 0;
}
