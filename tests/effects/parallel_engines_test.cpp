// Several engines in one process share nothing: each renders exactly what it
// renders alone, whether the others run beside it on other threads or take
// turns with it on the same thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "compiler/random_song.h"
#include "engine/engine.h"
#include "song/song_image.h"
#include "song/song_tables.h"

namespace {

// Enough buffers for every part to have started: notes, automation ticks,
// the echo's first repeat (half a second) and the reverberation.
constexpr uint32_t kBuffers = 12;

// The first buffers of a song as one engine renders them. Sets flush-to-zero
// on the calling thread, as every rendering thread must.
std::vector<uint32_t> firstBuffers(Engine& engine, const SongView& song) {
    startEngine(engine, song);
    std::vector<uint32_t> frames(kBuffers * kBufferFrames, 0);
    for (uint32_t b = 0; b < kBuffers; ++b) fillBuffer(engine, frames.data() + b * kBufferFrames, kBufferBytes);
    return frames;
}

struct TwoSongs {
    SongTables random;
    std::vector<SongView> views;
    TwoSongs() {
        std::mt19937 rng(20261213);
        random = randomSong(rng);
        views = {embeddedSong(), random.view()};
    }
};

TEST(ParallelEngines, TwoThreadsRenderTheSameBytesAsOneAtATime) {
    const TwoSongs songs;
    std::vector<std::vector<uint32_t>> alone;
    for (const SongView& song : songs.views) alone.push_back(firstBuffers(*std::make_unique<Engine>(), song));
    // Both songs sound, differently, so state leaking between them shows.
    for (const std::vector<uint32_t>& frames : alone) ASSERT_NE(std::count(frames.begin(), frames.end(), 0u), frames.size());
    ASSERT_NE(alone[0], alone[1]);

    std::vector<std::vector<uint32_t>> together(songs.views.size());
    std::vector<std::unique_ptr<Engine>> engines;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < songs.views.size(); ++i) {
        engines.push_back(std::make_unique<Engine>());
        threads.emplace_back([&, i] { together[i] = firstBuffers(*engines[i], songs.views[i]); });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < songs.views.size(); ++i) EXPECT_TRUE(together[i] == alone[i]) << "song " << i;
}

TEST(ParallelEngines, EnginesTakingTurnsOnOneThreadKeepTheirOwnState) {
    const TwoSongs songs;
    const auto a = std::make_unique<Engine>();
    const auto b = std::make_unique<Engine>();
    const std::vector<uint32_t> aloneA = firstBuffers(*a, songs.views[0]);
    const std::vector<uint32_t> aloneB = firstBuffers(*b, songs.views[1]);

    startEngine(*a, songs.views[0]);
    startEngine(*b, songs.views[1]);
    std::vector<uint32_t> turnsA(kBuffers * kBufferFrames, 0);
    std::vector<uint32_t> turnsB(kBuffers * kBufferFrames, 0);
    for (uint32_t i = 0; i < kBuffers; ++i) {
        fillBuffer(*a, turnsA.data() + i * kBufferFrames, kBufferBytes);
        fillBuffer(*b, turnsB.data() + i * kBufferFrames, kBufferBytes);
    }
    EXPECT_TRUE(turnsA == aloneA);
    EXPECT_TRUE(turnsB == aloneB);
}

}  // namespace
