#include "compiler/compile_file.h"

#include "compiler/song_compiler.h"
#include "song/song_image.h"

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags) {
    SongSource source;
    if (!parseSong(path, loader, source, diags)) return false;
    SongTables compiled;
    if (!compileSong(source, compiled, diags)) return false;
    tables = compiled;
    image = writeSongImage(tables.view());
    return true;
}
