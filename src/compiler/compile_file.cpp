/*
 * Runs a song source through parsing, compiling, writing the image and reading that image back,
 * and for the tools prints what was found. compileSongFile fills the caller's tables and image
 * only after the reread accepts the bytes. compileAndReport wraps it with the disk loader, records
 * each file name asked for and prints every diagnostic to standard error.
 */
#include "compiler/compile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "compiler/encode/song_compiler.h"
#include "song/song_image.h"

bool compileSongFile(const std::string& path, const SourceLoader& loader, SongTables& tables,
                     std::vector<uint8_t>& image, Diagnostics& diags, const InstrumentProbe* probe) {
    SongSource source;
    if (!parseSong(path, loader, source, diags)) return false;
    // Compiled into a local so that the caller's tables stay as they were when any later step
    // fails.
    SongTables compiled;
    if (!compileSong(source, compiled, diags, probe)) return false;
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

bool compileAndReport(const std::string& path, SongTables& tables, std::vector<uint8_t>& image, int& errorCount,
                      std::vector<std::string>* filesRead, const InstrumentProbe* probe) {
    Diagnostics diags;
    const SourceLoader files = fileLoader();
    const SourceLoader loader = [&](const std::string& name, std::string& text) {
        // The name is recorded before the load, so a file that cannot be read is listed as well.
        if (filesRead) filesRead->push_back(name);
        return files(name, text);
    };
    bool ok = compileSongFile(path, loader, tables, image, diags, probe);
    for (const Diagnostic& d : diags.list) std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
    // A summary of diagnostics not in the list, printed only when there is one.
    const std::string more = unshownDiagnostics(diags);
    if (!more.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), more.c_str());
    errorCount = diags.errorCount;
    return ok;
}
