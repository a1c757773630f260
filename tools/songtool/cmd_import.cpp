#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/compile_file.h"
#include "compiler/midi_import.h"
#include "files/bounded_read.h"
#include "files/output_file.h"
#include "options.h"
#include "song/shown_text.h"

namespace {

const char kUsage[] =
    "usage: songtool import SONG.mid -o SONG.txt\n"
    "  Writes a Standard MIDI File (format 0 or 1) as song source: notes on the\n"
    "  sixteenth-note grid (the largest move is reported), chords fanned out to\n"
    "  lanes, the nearest exact tempo (a tempo change starts patterns with a\n"
    "  step of their own), programs as library instruments and\n"
    "  channel 10 as drums. Compile the result with songtool compile.\n";

}  // namespace

int runImport(int argc, char** argv) {
    const char* inputName = nullptr;
    const char* outputName = nullptr;
    const FileToFile command{"import", kUsage, "MIDI file", "-o SONG.txt, the source to write", OutputKind::Source};
    if (const int status = parseFileToFile(command, argc, argv, {}, inputName, outputName); status >= 0)
        return status;
    const std::string input = inputName, output = outputName;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readBounded(input, kMaxInputBytes, bytes, error)) {
        std::fprintf(stderr, "songtool import: cannot read %s: %s\n", terminalText(input).c_str(), error.c_str());
        return 2;
    }
    MidiFile midi;
    if (!readMidi(bytes.data(), bytes.size(), midi, error)) {
        std::fprintf(stderr, "songtool import: %s: %s\n", terminalText(input).c_str(), error.c_str());
        return 2;
    }
    ImportReport report;
    const std::string text = importMidi(midi, input, report);
    for (const std::string& w : report.warnings) std::fprintf(stderr, "songtool import: warning: %s\n", w.c_str());
    OutputFile out("songtool import");
    if (!out.open(output, {input}) || !out.write(text) || !out.commit()) return 1;
    std::fprintf(stderr, "songtool import: %zu notes; moved by at most %.1f ms onto the grid\n", midi.notes.size(),
                 report.largestShiftMs);
    return 0;
}
