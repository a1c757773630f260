#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/compile_file.h"
#include "compiler/midi_import.h"
#include "files/output_file.h"
#include "options.h"

namespace {

const char kUsage[] =
    "usage: songtool import SONG.mid -o SONG.txt\n"
    "  Writes a Standard MIDI File (format 0 or 1) as song source: notes on the\n"
    "  sixteenth-note grid (the largest move is reported), chords fanned out to\n"
    "  lanes, the nearest exact tempo (a tempo change starts patterns with a\n"
    "  step of their own), programs as library instruments and\n"
    "  channel 10 as drums. Compile the result with songtool compile.\n";

constexpr std::streamsize kLargestFile = 16 << 20;

}  // namespace

int runImport(int argc, char** argv) {
    const char* inputName = nullptr;
    const char* outputName = nullptr;
    const FileToFile command{"import", kUsage, "MIDI file", "-o SONG.txt, the source to write", OutputKind::Source};
    if (const int status = parseFileToFile(command, argc, argv, {}, inputName, outputName); status >= 0)
        return status;
    const std::string input = inputName, output = outputName;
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
    const std::string text = importMidi(midi, input, report);
    for (const std::string& w : report.warnings) std::fprintf(stderr, "songtool import: warning: %s\n", w.c_str());
    if (!writeBytesToFile(output, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error)) {
        std::fprintf(stderr, "songtool import: cannot write %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(stderr, "songtool import: %zu notes; moved by at most %.1f ms onto the grid\n", midi.notes.size(),
                 report.largestShiftMs);
    return 0;
}
