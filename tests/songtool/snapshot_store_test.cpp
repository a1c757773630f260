// The snapshot store stays within its memory, keeps its copies dense where
// the song plays, and a stream restored from any copy goes on with exactly
// the frames of the stream it was taken from.
#include <gtest/gtest.h>

#include <vector>

#include "frame_stream.h"
#include "snapshot_store.h"
#include "song/song_image.h"

namespace {

constexpr uint32_t kBuffers = 40;

SendMutes nothingMuted() { return SendMutes{}; }

// The frames from the stream's position to buffer kBuffers.
std::vector<uint32_t> renderOn(FrameStream& stream) {
    std::vector<uint32_t> frames;
    std::vector<uint32_t> one(kBufferFrames);
    while (stream.buffers() < kBuffers && stream.next(one.data())) frames.insert(frames.end(), one.begin(), one.end());
    return frames;
}

TEST(SnapshotStore, StaysWithinItsLimitAndGoesOnExactlyFromEveryCopy) {
    const SongView& song = embeddedSong();
    SnapshotStore store(12 * sizeof(Engine), 2);
    FrameStream stream;
    stream.start(song, nothingMuted());
    std::vector<uint32_t> whole;
    std::vector<uint32_t> one(kBufferFrames);
    while (stream.buffers() < kBuffers && stream.next(one.data())) {
        whole.insert(whole.end(), one.begin(), one.end());
        store.offer(stream);
        ASSERT_LE(store.count(), store.capacity());
    }
    EXPECT_EQ(store.capacity(), 12u);
    // The latest eight are one interval apart, up to the last buffer.
    const std::vector<uint64_t> at = store.positions();
    ASSERT_EQ(at.size(), 12u);
    for (size_t i = at.size() - 8; i < at.size(); ++i) EXPECT_EQ(at[i], (kBuffers - 2 * (at.size() - 1 - i)) * kBufferFrames);

    const uint64_t frames[] = {0, 3 * kBufferFrames + 17u, at[2] + 1, at[7], (kBuffers - 1) * uint64_t{kBufferFrames}};
    for (uint64_t frame : frames) {
        FrameStream resumed;
        if (!store.restore(resumed, frame, song)) {
            EXPECT_LT(frame, at[0]) << frame;
            continue;
        }
        EXPECT_LE(resumed.position(), frame);
        const std::vector<uint32_t> rest = renderOn(resumed);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.end() - static_cast<ptrdiff_t>(rest.size())))
            << "from the copy before frame " << frame;
    }

    // A new song that differs from a place on keeps only the copies before it.
    store.songChanged(at[5]);
    EXPECT_EQ(store.positions(), std::vector<uint64_t>(at.begin(), at.begin() + 6));
}

}  // namespace
