// Writes the fuzzer's starting images: the test fixtures, each a sound image
// that exercises a different part of the format.
#include <cstdio>
#include <string>

#include "song/fixture_song.h"

namespace {

// False when the file cannot be opened, the write falls short or the close fails, so an unflushed
// write is caught too.
bool writeSeed(const std::string& path, const std::vector<uint8_t>& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f && std::fclose(f) != 0) return false;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    SongBuilder widest;
    PatternWriter wide(0, 25, 0, 25);
    // Widths of 25 bits with the largest 25-bit note, one event of each kind, and long delays.
    wide.noteOn((1u << 25) - 1, 3, 0).setParam(10, -5, 0).loadPreset(15, 40).longDelays(true).noteOff(2);
    widest.setSequence(1, 2, {widest.addPattern(wide), 2});
    widest.setSegments(0, {1879, 0, 0x8001});
    // `&&` stops at the first seed that cannot be written, and the later ones are not attempted.
    const bool ok = writeSeed(dir + "/fixture.sgim", fixtureImage()) &&
                    writeSeed(dir + "/blank.sgim", SongBuilder().image()) &&
                    writeSeed(dir + "/widest.sgim", widest.image());
    if (!ok) std::fprintf(stderr, "make_seeds: cannot write the seeds into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
