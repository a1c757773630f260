// Writes random valid song images into a folder, for the scripts that compare
// renders between builds (compilers, operating systems).
// Usage: random_images DIR COUNT SEED
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "compiler/random_song.h"
#include "song/song_image.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: random_images DIR COUNT SEED\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    std::mt19937 rng(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> image = writeSongImage(randomSong(rng).view());
        const std::string path = dir + "/random-" + std::to_string(i) + ".sgim";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "random_images: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
