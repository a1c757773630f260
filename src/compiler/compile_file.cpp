#include "compiler/compile_file.h"

#include "compiler/song_compiler.h"
#include "song/song_image.h"

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags) {
    SongSource source;
    if (!parseSong(path, loader, source, diags)) return false;
    SongTables compiled;
    if (!compileSong(source, compiled, diags)) return false;
    std::vector<uint8_t> bytes = writeSongImage(compiled.view());
    // The compiler checks every limit itself; the reader's verdict guards against its own faults.
    SongView view;
    std::vector<std::string> refusals;
    if (!readSongImage(bytes.data(), bytes.size(), path, view, refusals)) {
        for (const std::string& r : refusals) reportError(diags, {path, 0, 0}, "the compiled image is refused: " + r);
        return false;
    }
    tables = compiled;
    image = bytes;
    return true;
}
