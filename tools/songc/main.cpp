// Builds the song image that the programs embed.
#include <cstdio>
#include <cstring>
#include <string>

#include "song/song_image.h"
#include "song/song_tables.h"

namespace {

SongTables minimalSong() {
    SongTables t;
    t.bytes[kSEQL].assign(48, 0);
    t.bytes[kPATT] = {0xFF, 0xFF};
    t.bytes[kABAS].assign(64, 0);
    t.bytes[kASTP].assign(64, 0);
    t.bytes[kAKEY].assign((16 * 1879 + 7) / 8, 0);
    t.bytes[kSEGA] = {0, 0};
    t.bytes[kSEGB] = {0, 0};
    t.bytes[kPEXP].assign(51, 0);
    t.bytes[kPRST].assign(765, 0);
    t.bytes[kVEXP].assign(22, 0);
    t.bytes[kVOCA].assign(22, 0);
    t.bytes[kVOCB].assign(22, 0);
    t.bytes[kRVPR].assign(24, 127);
    t.bytes[kMSGT] = {0};
    t.bytes[kGLYC] = {63};
    t.bytes[kGLYT].assign(144, 0);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: songc -o OUT.sgim\n");
        return 2;
    }
    SongTables song = minimalSong();
    std::vector<uint8_t> image = writeSongImage(song.view());
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "songc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
