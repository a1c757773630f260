// Fuzz target: any bytes given to the MIDI importer are read or refused with a
// message, never crash; what it imports compiles without crashing, and every
// source it writes for a file of ordinary length compiles without errors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/compile_file.h"
#include "compiler/midi_import.h"
#include "song/fixture_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiFile midi;
    std::string error;
    if (!readMidi(data, size, midi, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // The instruments of the test fixture.
    static const std::vector<uint8_t> fixture = fixtureImage();
    static const SongView song = viewTrustedImage(fixture.data(), fixture.size());
    ImportReport report;
    const std::string text = importMidi(midi, "fuzz.mid", {song, size % 2 == 1}, report);
    SourceLoader loader = [&text](const std::string& path, std::string& out) {
        out = text;
        return path == "song/main.txt";
    };
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    const bool compiled = compileSongFile("song/main.txt", loader, tables, image, diags);
    if (!compiled && midi.notes.size() < 1000) std::abort();
    return 0;
}
