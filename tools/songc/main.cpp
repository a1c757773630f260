// Builds the song image that the programs embed, from the song's source.
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compile_file.h"
#include "files/output_file.h"

int main(int argc, char** argv) {
    std::string source = "song/song.txt", output;
    // "-o" takes the next word as the output. A word without a dash replaces the source. Any other
    // dash word, or a trailing "-o", clears the output and stops parsing, so the usage message
    // follows.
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
    int errors = 0;
    std::vector<std::string> inputs;
    // On failure compileAndReport returns false, and main returns 1 without creating any output.
    if (!compileAndReport(source, tables, image, errors, &inputs)) return 1;
    OutputFile out("songc");
    // Each step can fail, and any failure returns 1. The open call receives the list of inputs the
    // compile reported.
    if (!out.open(output, inputs) || !out.write(image.data(), image.size()) || !out.commit()) return 1;
    return 0;
}
