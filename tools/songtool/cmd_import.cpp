/*
 * Turns a Standard MIDI File into song source text. runImport reads the input and -o output, and
 * can load a song whose instruments the notes are played with. It reads the MIDI bytes up to
 * kMaxInputBytes, parses them with readMidi and hands the result to importMidi. importMidi returns
 * the text and fills a report with warnings and the largest timing shift. The output is opened
 * with every input file: the MIDI file and, with --song, that song's files. The summary is printed
 * only once the text is committed.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "compiler/compile_file.h"
#include "compiler/import/midi_import.h"
#include "files/bounded_read.h"
#include "files/output_file.h"
#include "options.h"
#include "playable_song.h"
#include "song/shown_text.h"

namespace {

const char kUsage[] =
    "usage: songtool import SONG.mid -o SONG.txt [--song SONG.txt|SONG.sgim] [--carriers-for-all]\n"
    "  Writes a Standard MIDI File (format 0 or 1) as song source: notes on the\n"
    "  sixteenth-note grid, or on a finer grid of whole note ticks that holds every\n"
    "  note exactly (the largest move is reported), the nearest exact tempo (a\n"
    "  tempo change starts patterns with a step of their own), and every note on\n"
    "  the lane the live instrument plays it on (docs/plugin.md): the vocoder\n"
    "  carrier lanes 0.0 and 0.1 kept free, lane 5.3 never used, the oldest held\n"
    "  note cut short when more are held than there are lanes.\n"
    "  Instruments: with --song, the song's instruments as the live instrument\n"
    "  plays them: MIDI channel n plays instrument n - 1 (channel 1 passes over a\n"
    "  vocoder carrier), a program change p gives its channel instrument p,\n"
    "  channel 16 plays only after one (what songtool export -o FILE.mid writes\n"
    "  comes back with the same instruments).\n"
    "  Without --song, a channel's General MIDI program picks a library\n"
    "  instrument and channel 10 the library's drums.\n"
    "  Compile the result with songtool compile.\n"
    "  --song SONG          play the notes with this song's instruments (for the built-in\n"
    "                       one: songtool export -o song.sgim, then --song song.sgim)\n"
    "  --carriers-for-all   every instrument may take the vocoder carrier lanes too\n";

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
    // The names are copied into strings for terminalText and for the list of inputs given to
    // OutputFile.
    const std::string input = inputName, output = outputName;
    std::unique_ptr<PlayableSong> song;
    // Without --song the pointer stays null and importMidi gets no song view; a --song that fails
    // to load ends with exit 2 before the MIDI file is read.
    if (songPath != nullptr && !(song = loadPlayableSong("import", songPath))) return 2;
    std::vector<uint8_t> bytes;
    std::string error;
    // The read is capped at kMaxInputBytes; a larger or unreadable file fails here, and the reason
    // is left in error.
    if (!readBounded(input, kMaxInputBytes, bytes, error)) {
        // The file name passes through terminalText before it is printed, as it does in every
        // message here.
        std::fprintf(stderr, "songtool import: cannot read %s: %s\n", terminalText(input).c_str(), error.c_str());
        return 2;
    }
    MidiFile midi;
    if (!readMidi(bytes.data(), bytes.size(), midi, error)) {
        std::fprintf(stderr, "songtool import: %s: %s\n", terminalText(input).c_str(), error.c_str());
        return 2;
    }
    ImportReport report;
    // The options carry the song view, or null without --song, and the carriers flag. Warnings are
    // printed afterwards but never stop the import.
    const std::string text = importMidi(midi, input, {song ? &song->view : nullptr, carriersForAll}, report);
    for (const std::string& w : report.warnings) std::fprintf(stderr, "songtool import: warning: %s\n", w.c_str());
    std::vector<std::string> inputs{input};
    // The song's own files join the inputs, so the written source may replace none of them either.
    if (song) inputs.insert(inputs.end(), song->inputs.begin(), song->inputs.end());
    OutputFile out("songtool import");
    if (!out.open(output, inputs) || !out.write(text) || !out.commit()) return 1;
    // The count is that of the notes readMidi found in the file.
    std::fprintf(stderr, "songtool import: %zu notes; moved by at most %.1f ms onto the grid\n", midi.notes.size(),
                 report.largestShiftMs);
    return 0;
}
