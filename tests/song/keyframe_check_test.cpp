// The keyframe check skips empty entries a word at a time; a plain walk, one
// entry after another, must find the same end for any stream.
#include <gtest/gtest.h>

#include <random>

#include "fixture_song.h"

namespace {

// Where a plain walk runs out of bits: the entry index, or 16 x 1879 if the
// stream holds every entry.
uint32_t plainWalkEnd(const std::vector<uint8_t>& stream) {
    const uint64_t bits = stream.size() * 8;
    uint64_t bit = 0;
    auto next = [&] { return (stream[bit >> 3] >> (bit & 7)) & 1; };
    for (uint32_t entry = 0; entry < 16 * 1879; ++entry) {
        if (bit + 1 > bits) return entry;
        const bool keyframe = next();
        if (keyframe && bit + 5 > bits) return entry;
        bit += keyframe ? 5 : 1;
    }
    return 16 * 1879;
}

TEST(KeyframeCheck, FindsTheEndAPlainWalkFinds) {
    std::mt19937 random(7);
    SongTables t = fixtureSong().tables();
    int complete = 0;
    for (int round = 0; round < 400; ++round) {
        // From no keyframes to all, in streams from too short to long enough
        // whatever the density (16 x 1879 entries need 3758 to 18790 bytes).
        const uint32_t density = random() % 101;
        std::vector<uint8_t> stream(3000 + random() % 16000);
        for (uint8_t& byte : stream) {
            for (int b = 0; b < 8; ++b) byte |= static_cast<uint8_t>((random() % 100 < density) << b);
        }
        t.bytes[kAKEY] = stream;
        const uint32_t end = plainWalkEnd(stream);
        std::vector<std::string> expected;
        if (end == 16 * 1879) {
            ++complete;
        } else {
            expected.push_back("bad.sgim: AKEY: the keyframe stream ends in column " + std::to_string(end / 1879) +
                               " at position " + std::to_string(end % 1879) + "; it must hold 16 x 1879 entries");
        }
        ASSERT_EQ(faultsOf(writeSongImage(t.view())), expected) << "round " << round << ", " << stream.size() << " bytes";
    }
    // Both outcomes must have been tried.
    EXPECT_GT(complete, 50);
    EXPECT_LT(complete, 350);
}

}  // namespace
