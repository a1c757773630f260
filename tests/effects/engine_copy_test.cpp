// An engine copied between two buffers renders on exactly as the original
// does, and one moved onto an edited song at or before the first difference
// renders on exactly as the edited song does from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/random_song.h"
#include "engine/engine_copy.h"
#include "engine/song_difference.h"
#include "song/song_image.h"
#include "song/song_tables.h"

namespace {

constexpr uint32_t kBuffers = 16;

// The frames of up to kBuffers buffers from `buffer` on, continuing an
// engine, and what its records hold after them: a random song is often
// silent at the output (its master level 0) while its lanes and buses run on.
struct Render {
    std::vector<uint32_t> frames;
    std::vector<uint8_t> records;
    bool operator==(const Render&) const = default;
};

Render renderOn(Engine& engine, uint32_t buffer) {
    Render r;
    std::vector<uint32_t> one(kBufferFrames);
    for (; buffer < kBuffers && fillBuffer(engine, one.data(), kBufferBytes) != 0; ++buffer) {
        r.frames.insert(r.frames.end(), one.begin(), one.end());
    }
    const auto add = [&](const void* bytes, size_t size) {
        r.records.insert(r.records.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    };
    // Each channel from its pitch on: the preset rows are each engine's own.
    for (const ChannelRecord& c : engine.synth.channels) add(&c.pitch, sizeof c - offsetof(ChannelRecord, pitch));
    add(&engine.effects.vocoder, sizeof engine.effects.vocoder);
    add(engine.effects.echo.storage, sizeof engine.effects.echo.storage);
    return r;
}

Render renderFrom(const SongView& song) {
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, song);
    return renderOn(*engine, 0);
}

// A whole render from buffer `at` on.
Render tail(const Render& whole, uint32_t at) {
    const size_t from = std::min<size_t>(whole.frames.size(), static_cast<size_t>(at) * kBufferFrames);
    return {{whole.frames.begin() + static_cast<ptrdiff_t>(from), whole.frames.end()}, whole.records};
}

// The engine of `song` after `buffers` buffers.
std::unique_ptr<Engine> engineAfter(const SongView& song, uint32_t buffers) {
    auto engine = std::make_unique<Engine>();
    startEngine(*engine, song);
    std::vector<uint32_t> one(kBufferFrames);
    for (uint32_t b = 0; b < buffers; ++b) fillBuffer(*engine, one.data(), kBufferBytes);
    return engine;
}

// A copy that goes on after the original's memory is overwritten: nothing of
// the copy points into the original.
std::unique_ptr<Engine> orphanCopy(Engine& original) {
    auto copy = std::make_unique<Engine>();
    copyEngine(*copy, original);
    std::memset(static_cast<void*>(&original), 0x5A, sizeof original);
    return copy;
}

// A random image and its bytes, read back as the player reads it.
struct Image {
    std::vector<uint8_t> bytes;
    SongView view;
    bool read(const SongView& tables) {
        bytes = writeSongImage(tables);
        std::vector<std::string> refusals;
        return readSongImage(bytes.data(), bytes.size(), "edited", view, refusals);
    }
};

// `song` with one bit flipped in a section the sound depends on, tried until
// the reader takes it.
Image editOf(const SongTables& song, std::mt19937& rng) {
    const SectionId sections[] = {kSEQL, kPATT, kPATT, kAKEY, kSEGA, kSEGB, kPRST, kPRST, kPRST, kABAS, kASTP, kVOCA};
    for (;;) {
        SongTables edited = song;
        const SectionId id = sections[rng() % std::size(sections)];
        std::vector<uint8_t>& bytes = edited.bytes[id];
        if (bytes.empty()) continue;
        bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        Image image;
        if (image.read(edited.view())) return image;
    }
}

TEST(EngineCopy, GoesOnAsTheOriginalOnEveryBuffer) {
    std::mt19937 rng(25);
    std::vector<SongTables> randoms;
    for (int i = 0; i < 3; ++i) randoms.push_back(randomSong(rng));
    std::vector<SongView> songs = {embeddedSong()};
    for (const SongTables& t : randoms) songs.push_back(t.view());
    for (size_t s = 0; s < songs.size(); ++s) {
        const Render whole = renderFrom(songs[s]);
        for (uint32_t at : {1u, 7u, 1 + static_cast<uint32_t>(rng() % (kBuffers - 1))}) {
            std::unique_ptr<Engine> original = engineAfter(songs[s], at);
            const std::unique_ptr<Engine> copy = orphanCopy(*original);
            EXPECT_TRUE(renderOn(*copy, at) == tail(whole, at)) << "song " << s << ", copied after buffer " << at;
        }
    }
}

TEST(EngineCopy, AnEditedSongGoesOnFromBeforeItsFirstDifference) {
    std::mt19937 rng(2025);
    // Eight edits whose difference lies inside the rendered stretch; on the
    // way, edits said to make a difference only beyond it must render the
    // same throughout.
    int inside = 0, beyond = 0;
    for (int round = 0; round < 1000 && inside < 8; ++round) {
        const SongTables song = randomSong(rng);
        const Image edited = editOf(song, rng);
        const uint64_t difference = firstDifference(song.view(), edited.view);
        const bool isInside = difference < static_cast<uint64_t>(kBuffers) * kBufferFrames;
        if (difference == 0 || (isInside && inside >= 8)) continue;
        const Render before = renderFrom(song.view());
        const Render after = renderFrom(edited.view);
        if (!isInside) {
            ++beyond;
            EXPECT_TRUE(before == after) << "round " << round << ": the songs differ";
            continue;
        }
        ++inside;
        // Nothing sounds different before the difference.
        const size_t same = std::min<uint64_t>({difference, before.frames.size(), after.frames.size()});
        ASSERT_TRUE(std::equal(before.frames.begin(), before.frames.begin() + static_cast<ptrdiff_t>(same),
                               after.frames.begin()))
            << "round " << round << ": the songs differ before sample " << difference;
        // The last buffer boundary at or before the difference, or a random earlier one.
        const uint64_t lastBoundary = difference / kBufferFrames;
        const uint32_t at = static_cast<uint32_t>(rng() % 2 ? lastBoundary : rng() % (lastBoundary + 1));
        if (static_cast<uint64_t>(at) * kBufferFrames > before.frames.size()) continue;
        std::unique_ptr<Engine> original = engineAfter(song.view(), at);
        const std::unique_ptr<Engine> moved = orphanCopy(*original);
        ASSERT_TRUE(moveEngineToSong(*moved, edited.view, static_cast<uint64_t>(at) * kBufferFrames)) << "round " << round;
        EXPECT_TRUE(renderOn(*moved, at) == tail(after, at)) << "round " << round << ", moved after buffer " << at;
    }
    EXPECT_EQ(inside, 8);
    EXPECT_GE(beyond, 10);
}

TEST(EngineCopy, SongsDifferFromTheirEditOnly) {
    std::mt19937 rng(7);
    const SongTables song = randomSong(rng);
    EXPECT_EQ(firstDifference(song.view(), song.view()), kNoDifference);
    SongTables reverb = song;
    reverb.bytes[kRVPR][0] ^= 1;
    EXPECT_EQ(firstDifference(song.view(), reverb.view()), 0u);
    // The picture's tables change nothing heard.
    SongTables message = song;
    message.bytes[kMSGT].push_back(0);
    EXPECT_EQ(firstDifference(song.view(), message.view()), kNoDifference);
}

}  // namespace
