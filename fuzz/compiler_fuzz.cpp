// Fuzz target: any text given to the song compiler is parsed and compiled
// without crashing, and every image it writes is accepted by the reader.
//
// The input is a small song folder: its text up to the first line "--- NAME"
// is song/main.txt, and each such line starts the file song/NAME, so includes
// between files with content (chains, cycles, repeats, depth) are exercised
// without touching the disk. A file not named in the input reads as empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "compiler/compile_file.h"
#include "song/song_image.h"

namespace {

std::map<std::string, std::string> splitFiles(const std::string& text) {
    std::map<std::string, std::string> files;
    std::string* current = &files["main.txt"];
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const size_t lineEnd = end == std::string::npos ? text.size() : end;
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(pos, 4, "--- ") == 0) {
            current = &files[text.substr(pos + 4, lineEnd - pos - 4)];
        } else {
            current->append(text, pos, next - pos);
        }
        pos = next;
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::map<std::string, std::string> files =
        splitFiles(std::string(reinterpret_cast<const char*>(data), size));
    SourceLoader loader = [&files](const std::string& path, std::string& out) {
        if (path.rfind("song/", 0) != 0) return false;
        const auto file = files.find(path.substr(5));
        out = file == files.end() ? std::string() : file->second;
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
