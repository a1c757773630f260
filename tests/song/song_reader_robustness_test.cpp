// Whatever the bytes, the reader either accepts an image (and then writes it
// back unchanged) or refuses it with messages; it never crashes and never
// reads outside the buffer (the fuzz build checks the latter with sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "fixture_song.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The outcome must be one of the two clean ones.
::testing::AssertionResult readsCleanly(const Bytes& image) {
    SongView view;
    std::vector<std::string> errors;
    if (readSongImage(image.data(), image.size(), "x.sgim", view, errors)) {
        if (!errors.empty()) return ::testing::AssertionFailure() << "accepted with messages";
        if (writeSongImage(view) != image) return ::testing::AssertionFailure() << "accepted, but writes other bytes";
        return ::testing::AssertionSuccess();
    }
    if (errors.empty()) return ::testing::AssertionFailure() << "refused without a message";
    for (const std::string& e : errors) {
        if (e.rfind("x.sgim: ", 0) != 0) return ::testing::AssertionFailure() << "message without the file: " << e;
    }
    return ::testing::AssertionSuccess();
}

TEST(SongReaderRobustness, EveryTruncationIsRefused) {
    const Bytes image = fixtureImage();
    for (size_t size = 0; size < image.size(); ++size) {
        const Bytes cut(image.begin(), image.begin() + size);
        std::vector<std::string> errors = faultsOf(cut);
        ASSERT_FALSE(errors.empty()) << "accepted at " << size << " of " << image.size() << " bytes";
        ASSERT_TRUE(readsCleanly(cut));
    }
}

TEST(SongReaderRobustness, EverySingleByteCorruptionIsAcceptedOrRefusedCleanly) {
    const Bytes image = fixtureImage();
    Bytes corrupt = image;
    for (size_t i = 0; i < image.size(); ++i) {
        for (int value = 0; value < 256; ++value) {
            corrupt[i] = static_cast<uint8_t>(value);
            ASSERT_TRUE(readsCleanly(corrupt)) << "byte " << i << " = " << value;
        }
        corrupt[i] = image[i];
    }
}

TEST(SongReaderRobustness, RandomBytesAreAcceptedOrRefusedCleanly) {
    std::mt19937 random(20240611);
    // The header of an image of every section, as the writer makes it.
    const Bytes image = fixtureImage();
    const Bytes header(image.begin(), image.begin() + kImageHeaderBytes);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes(random() % 600);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        // Half the inputs get past the header, to reach the section walk.
        if (round % 2 == 0) bytes.insert(bytes.begin(), header.begin(), header.end());
        ASSERT_TRUE(readsCleanly(bytes)) << "round " << round;
    }
}

}  // namespace
