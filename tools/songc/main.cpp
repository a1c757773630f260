// Builds the song image that the programs embed, from the song's source.
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compile_file.h"

int main(int argc, char** argv) {
    std::string source = "song/song.txt", output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) output = argv[++i];
        else if (argv[i][0] != '-') source = argv[i];
        else output.clear(), i = argc;
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: songc [SONG.txt] -o OUT.sgim   (default source: song/song.txt)\n");
        return 2;
    }
    SongTables tables;
    std::vector<uint8_t> image;
    Diagnostics diags;
    bool ok = compileSongFile(source, fileLoader(), tables, image, diags);
    for (const Diagnostic& d : diags.list) std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
    if (!ok) return 1;
    FILE* f = std::fopen(output.c_str(), "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "songc: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
