// Builds the song image that the programs embed, and refuses to write one
// that the image reader would not accept.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "hand_made_song.h"
#include "song/song_image.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: songc -o OUT.sgim\n");
        return 2;
    }
    const char* path = argv[2];
    std::vector<uint8_t> image;
    try {
        image = handMadeSong().image();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songc: cannot build the song: %s\n", e.what());
        return 1;
    }
    SongView view;
    std::vector<std::string> faults;
    if (!readSongImage(image.data(), image.size(), path, view, faults)) {
        std::fprintf(stderr, "songc: the built song image is refused by the reader:\n");
        for (const std::string& f : faults) std::fprintf(stderr, "  %s\n", f.c_str());
        return 1;
    }
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "songc: cannot write %s\n", path);
        if (f) std::remove(path);
        return 1;
    }
    return 0;
}
