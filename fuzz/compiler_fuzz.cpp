// Fuzz target: any text given to the song compiler is parsed and compiled
// without crashing, and every image it writes is accepted by the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler/compile_file.h"
#include "song/song_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Includes name more in-memory copies of the same text, so that cycles and
    // bad paths are exercised without touching the disk.
    SourceLoader loader = [&text](const std::string& path, std::string& out) {
        if (path.rfind("song/", 0) != 0 || path.size() > 64) return false;
        out = text;
        return true;
    };
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    if (compileSongFile("song/main.txt", loader, tables, image, diags)) {
        SongView view;
        std::vector<std::string> errors;
        if (!readSongImage(image.data(), image.size(), "fuzz", view, errors)) std::abort();
    }
    return 0;
}
