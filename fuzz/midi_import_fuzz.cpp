// Fuzz target: any bytes given to the MIDI importer are read or refused with a
// message, never crash; what it imports compiles without crashing, and every
// source it writes for a file of ordinary length compiles without errors.
//
// The input's first byte gives the length of a file name taken from the
// bytes after it (any bytes, line breaks too); the rest is the file, read
// from disk as songtool import reads it: whole, or refused past a limit
// that the first byte also picks. The name the source quotes stays on its
// comment line. Two more bits of the first byte choose whether the notes
// play the fixture song's instruments or the library's, and whether the
// vocoder carrier lanes are given to all.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compile_file.h"
#include "compiler/import/midi_import.h"
#include "files/bounded_read.h"
#include "song/fixture_song.h"

namespace {

// The file as the importer reads it; false, after checking the refusal, when
// it is longer than `limit`.
bool readThroughFile(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& bytes) {
    static const std::string path = "/tmp/midi_import_fuzz." + std::to_string(getpid()) + ".mid";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    std::string problem;
    const bool read = readBounded(path, limit, bytes, problem);
    std::remove(path.c_str());
    if (read != (size <= limit)) std::abort();
    if (!read && problem.find("limit") == std::string::npos) std::abort();
    if (read && (bytes.size() != size || (size > 0 && std::memcmp(bytes.data(), data, size) != 0))) std::abort();
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t nameLength = std::min<size_t>(data[0] % 32, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const size_t limit = data[0] >= 224 ? 64 : kMaxInputBytes;
    std::vector<uint8_t> file;
    if (!readThroughFile(data + 1 + nameLength, size - 1 - nameLength, limit, file)) return 0;
    MidiFile midi;
    std::string error;
    if (!readMidi(file.data(), file.size(), midi, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // The instruments of the test fixture, or the library's.
    static const std::vector<uint8_t> fixture = fixtureImage();
    static const SongView song = viewTrustedImage(fixture.data(), fixture.size());
    const ImportTarget target{(data[0] >> 5 & 1) != 0 ? &song : nullptr, (data[0] >> 6 & 1) != 0};
    ImportReport report;
    const std::string text = importMidi(midi, name, target, report);
    const std::string firstLine = text.substr(0, text.find('\n'));
    if (firstLine.find('\r') != std::string::npos || text.compare(0, 16, "# Imported from ") != 0) std::abort();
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
