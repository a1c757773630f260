// Builds the song image that the programs embed.
#include <cstdio>
#include <cstring>

#include "song/song_builder.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: songc -o OUT.sgim\n");
        return 2;
    }
    std::vector<uint8_t> image = SongBuilder().image();
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "songc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
