#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "engine/render_song.h"
#include "sequencer/song_figures.h"
#include "sha256.h"
#include "song/song_image.h"

namespace {

// The raw frames of the built-in song's whole render. It changes whenever
// the song or the engine's arithmetic changes; on purpose only. Regenerate:
//   build/songtool render --raw -o - | sha256sum
const char kBuiltInSongRenderSha256[] = "6e2d6cb97286db956e20ed2f3773bf803fbcfae706944656b602f38bff51bc70";

// A song whose only activity is a hold of `ticks` automation ticks on bus A:
// it ends at sample ticks × 1,102.
SongTables holdSong(uint32_t ticks) {
    SongBuilder song;
    if (ticks > 0) song.setSegments(0, {static_cast<uint16_t>(kHoldSegment | ticks)});
    return song.tables();
}

std::vector<uint32_t> renderAll(const SongView& song, uint32_t& buffers) {
    std::vector<uint32_t> frames;
    buffers = renderSong(song, [&](const uint32_t* f, uint32_t n) {
        frames.insert(frames.end(), f, f + n);
        return true;
    });
    return frames;
}

TEST(Sha256, KnownDigest) {
    Sha256 h;
    h.add("abc", 3);
    EXPECT_EQ(h.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FillBuffer, TheBufferInWhichTheSongEndsIsCompletedAndTheNextIsLeftAlone) {
    struct Case {
        uint32_t ticks;
        uint32_t filledBuffers;  // fillBuffer calls that render
        uint32_t playedBuffers;  // buffers the player queues
    };
    const Case cases[] = {
        {0, 1, 2},   // empty song: ends before frame 0, buffer B stays silent but is played
        {8, 2, 2},   // ends at 8,816: the first frame of the second buffer
        {15, 2, 2},  // ends at 16,530, inside the second buffer
        {16, 3, 3},  // ends at 17,632: the first frame of the third buffer
    };
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (const Case& c : cases) {
        const SongTables tables = holdSong(c.ticks);
        const auto engine = std::make_unique<Engine>();
        startEngine(*engine, tables.view());
        std::vector<uint32_t> buffer(kBufferFrames);
        uint32_t filled = 0;
        for (;;) {
            std::fill(buffer.begin(), buffer.end(), kUntouched);
            if (fillBuffer(*engine, buffer.data(), kBufferBytes) == 0) break;
            ++filled;
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), 0) << c.ticks << " ticks";
        }
        EXPECT_EQ(filled, c.filledBuffers) << c.ticks << " ticks";
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), kBufferFrames) << "written after the end";
        EXPECT_EQ(fillBuffer(*engine, buffer.data(), kBufferBytes), 0u);

        uint32_t played = 0;
        const std::vector<uint32_t> frames = renderAll(tables.view(), played);
        EXPECT_EQ(played, c.playedBuffers) << c.ticks << " ticks";
        EXPECT_EQ(frames.size(), static_cast<size_t>(c.playedBuffers) * kBufferFrames);
        EXPECT_EQ(songFigures(tables.view()).buffers, c.playedBuffers) << c.ticks << " ticks";
    }
}

TEST(FillBuffer, ASongEndingBeforeItsFirstFrameSoundsInBufferAAndLeavesBSilent) {
    // Every event at sample 0: the noise preset on the master lane (its level
    // is also the master level) and a note that is never released.
    SongBuilder song;
    PatternWriter pattern(60, 0, 127, 0);
    pattern.loadPreset(14, 0).noteOn(60, 127, 0);
    song.setSequence(5, 3, {song.addPattern(pattern)});
    const SongTables tables = song.tables();
    uint32_t buffers = 0;
    const std::vector<uint32_t> frames = renderAll(tables.view(), buffers);
    ASSERT_EQ(buffers, 2u);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.begin() + kBufferFrames, [](uint32_t f) { return f != 0; }));
    EXPECT_TRUE(std::all_of(frames.begin() + kBufferFrames, frames.end(), [](uint32_t f) { return f == 0; }));
}

TEST(RenderSong, BuiltInSongMatchesItsGoldenDigestAndLength) {
    Sha256 digest;
    uint64_t frames = 0;
    const uint32_t buffers = renderSong(embeddedSong(), [&](const uint32_t* f, uint32_t n) {
        digest.add(f, n * sizeof(uint32_t));
        frames += n;
        return true;
    });
    EXPECT_EQ(buffers, songFigures(embeddedSong()).buffers) << "songtool info counts other buffers";
    EXPECT_EQ(frames, static_cast<uint64_t>(buffers) * kBufferFrames);
    EXPECT_EQ(digest.hex(), kBuiltInSongRenderSha256) << "update the golden only for an intended change";
}

TEST(RenderSong, ASinkThatStopsEndsTheRender) {
    uint32_t calls = 0;
    const SongTables tables = holdSong(100);
    const uint32_t buffers = renderSong(tables.view(), [&](const uint32_t*, uint32_t) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(buffers, 3u);
}

}  // namespace
