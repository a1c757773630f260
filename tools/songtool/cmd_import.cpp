#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/compile_file.h"
#include "compiler/midi_import.h"
#include "files/output_file.h"
#include "options.h"
#include "playable_song.h"

namespace {

const char kUsage[] =
    "usage: songtool import SONG.mid -o SONG.txt [--song SONG.txt|SONG.sgim] [--carriers-for-all]\n"
    "  Writes a Standard MIDI File (format 0 or 1) as song source: notes on the\n"
    "  sixteenth-note grid (the largest move is reported), the nearest exact\n"
    "  tempo (a tempo change starts patterns with a step of their own), and\n"
    "  every note on the lane and instrument the live instrument plays it with:\n"
    "  MIDI channel n plays instrument n - 1 of the song unless a program change\n"
    "  picks another (docs/plugin.md). Compile the result with songtool compile.\n"
    "  --song SONG          the song whose instruments to play (default: the built-in one)\n"
    "  --carriers-for-all   every instrument may take the vocoder carrier lanes 0.0 and 0.1\n";

constexpr std::streamsize kLargestFile = 16 << 20;

}  // namespace

int runImport(int argc, char** argv) {
    const char* inputName = nullptr;
    const char* outputName = nullptr;
    const char* songPath = nullptr;
    bool carriersForAll = false;
    const FileToFile command{"import", kUsage, "MIDI file", "-o SONG.txt, the source to write", OutputKind::Source};
    if (const int status = parseFileToFile(command, argc, argv,
                                           {textOption("--song", songPath), flagOption("--carriers-for-all", carriersForAll)},
                                           inputName, outputName);
        status >= 0)
        return status;
    const std::string input = inputName, output = outputName;
    const std::unique_ptr<PlayableSong> song = loadPlayableSong("import", songPath);
    if (!song) return 2;
    std::ifstream in(input, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamsize size = in.tellg();
        if (size > kLargestFile) {
            std::fprintf(stderr, "songtool import: %s is larger than 16 MiB; a MIDI file is far smaller\n", input.c_str());
            return 2;
        }
        in.seekg(0);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!in && !in.eof()) {
        std::fprintf(stderr, "songtool import: cannot read %s\n", input.c_str());
        return 1;
    }
    MidiFile midi;
    std::string error;
    if (!readMidi(bytes.data(), bytes.size(), midi, error)) {
        std::fprintf(stderr, "songtool import: %s: %s\n", input.c_str(), error.c_str());
        return 2;
    }
    ImportReport report;
    const std::string text = importMidi(midi, input, {song->view, carriersForAll}, report);
    for (const std::string& w : report.warnings) std::fprintf(stderr, "songtool import: warning: %s\n", w.c_str());
    if (!writeBytesToFile(output, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error)) {
        std::fprintf(stderr, "songtool import: cannot write %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(stderr, "songtool import: %zu notes; moved by at most %.1f ms onto the grid\n", midi.notes.size(),
                 report.largestShiftMs);
    return 0;
}
