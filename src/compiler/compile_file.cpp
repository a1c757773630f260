#include "compiler/compile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool compileAndReport(const std::string& path, SongTables& tables, std::vector<uint8_t>& image, int& errorCount) {
    Diagnostics diags;
    bool ok = compileSongFile(path, fileLoader(), tables, image, diags);
    for (const Diagnostic& d : diags.list) std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
    errorCount = diags.errorCount;
    return ok;
}

bool writeBytesToFile(const std::string& path, const uint8_t* data, size_t size, std::string& error) {
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    const int savedErrno = errno;
    if (std::fclose(f) != 0 || !written) {
        error = std::strerror(written ? errno : savedErrno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
