// Every vector path this build and processor have renders the very frames of
// the four-wide SSE2 path: the built-in song whole, and random songs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/random_song.h"
#include "engine/render_song.h"
#include "sha256.h"
#include "song/format.h"
#include "song/song_image.h"
#include "wide/simd_path.h"

namespace {

// Sets SONGPLAYER_SIMD for the engines started in its lifetime.
class ForcedPath {
public:
    explicit ForcedPath(const char* name) {
        if (const char* old = std::getenv(kVariable)) saved_ = old, hadValue_ = true;
        setenv(kVariable, name, 1);
    }
    ~ForcedPath() {
        if (hadValue_) setenv(kVariable, saved_.c_str(), 1);
        else unsetenv(kVariable);
    }

private:
    static constexpr const char* kVariable = "SONGPLAYER_SIMD";
    std::string saved_;
    bool hadValue_ = false;
};

std::vector<SimdPath> widePaths() {
    std::vector<SimdPath> paths;
    for (SimdPath path : kSimdPaths)
        if (path != SimdPath::sse2 && simdPathAvailable(path)) paths.push_back(path);
    return paths;
}

// The digest of the first `maxBuffers` buffers the player would queue and of
// the records of the channels and vocoder buses after them (a random song is
// often silent at the output, its master level 0, but its lanes still run).
std::string renderDigest(SimdPath path, const SongView& song, uint32_t maxBuffers = 0xFFFFFFFFu) {
    ForcedPath forced(simdPathName(path));
    const auto engine = std::make_unique<Engine>();
    Sha256 digest;
    uint32_t buffers = 0;
    renderSong(*engine, song, [&](const uint32_t* frames, uint32_t count) {
        digest.add(frames, count * sizeof *frames);
        return ++buffers < maxBuffers;
    });
    EXPECT_EQ(engine->simdPath, path);
    // Each channel from its pitch on: the preset row pointers point into
    // each engine's own presets.
    for (const ChannelRecord& c : engine->synth.channels)
        digest.add(&c.pitch, sizeof c - offsetof(ChannelRecord, pitch));
    digest.add(engine->effects.vocoder.buses, sizeof engine->effects.vocoder.buses);
    return digest.hex();
}

TEST(SimdPaths, EveryPathRendersTheBuiltInSongAsTheSse2PathDoes) {
    const std::vector<SimdPath> paths = widePaths();
    if (paths.empty()) GTEST_SKIP() << "this build or processor has the SSE2 path only";
    const std::string reference = renderDigest(SimdPath::sse2, embeddedSong());
    for (SimdPath path : paths) EXPECT_EQ(renderDigest(path, embeddedSong()), reference) << simdPathName(path);
}

TEST(SimdPaths, EveryPathRendersRandomSongsAsTheSse2PathDoes) {
    const std::vector<SimdPath> paths = widePaths();
    if (paths.empty()) GTEST_SKIP() << "this build or processor has the SSE2 path only";
    std::mt19937 rng(12);
    for (int i = 0; i < 10; ++i) {
        const SongTables tables = randomSong(rng);
        const std::string reference = renderDigest(SimdPath::sse2, tables.view(), 8);
        for (SimdPath path : paths)
            EXPECT_EQ(renderDigest(path, tables.view(), 8), reference) << "song " << i << ", " << simdPathName(path);
    }
}

// The first buffers of the built-in song with half the lanes and bus A muted.
std::string mutedDigest(SimdPath path, bool muted) {
    ForcedPath forced(simdPathName(path));
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, embeddedSong());
    if (muted) {
        SendMutes& mutes = engine->synth.mutes;
        mutes.anyMuted = 0xFFFFFFFFu;
        for (uint32_t k = 0; k < 3; ++k) mutes.lanes[k] = QuadBits{-1, -1, -1, -1};
        mutes.lanes[4] = QuadBits{-1, 0, -1, 0};
        mutes.buses[0] = 0xFFFFFFFFu;
    }
    Sha256 digest;
    std::vector<uint32_t> frames(kBufferFrames);
    for (int i = 0; i < 24 && fillBuffer(*engine, frames.data(), kBufferBytes) != 0; ++i)
        digest.add(frames.data(), kBufferBytes);
    return digest.hex();
}

TEST(SimdPaths, MutedLanesAndBusesStayOutOnEveryPath) {
    const std::vector<SimdPath> paths = widePaths();
    if (paths.empty()) GTEST_SKIP() << "this build or processor has the SSE2 path only";
    const std::string reference = mutedDigest(SimdPath::sse2, true);
    ASSERT_NE(reference, mutedDigest(SimdPath::sse2, false)) << "the mutes must change the frames";
    for (SimdPath path : paths) EXPECT_EQ(mutedDigest(path, true), reference) << simdPathName(path);
}

TEST(SimdPaths, TheVariableForcesAnAvailablePathAndOtherwiseTheWidestIsTaken) {
    SimdPath widest = SimdPath::sse2;
    for (SimdPath path : kSimdPaths)
        if (simdPathAvailable(path)) widest = path;
    EXPECT_TRUE(simdPathAvailable(SimdPath::sse2));
    struct Case {
        const char* value;
        SimdPath expected;
        bool refused;
    };
    const Case cases[] = {
        {"sse2", SimdPath::sse2, false},
        {"", widest, false},
        {"avx1024", widest, true},
        {"AVX2", widest, true},
    };
    for (const Case& c : cases) {
        ForcedPath forced(c.value);
        bool refused = false;
        EXPECT_EQ(chooseSimdPath(&refused), c.expected) << c.value;
        EXPECT_EQ(refused, c.refused) << c.value;
    }
    for (SimdPath path : kSimdPaths) {
        ForcedPath forced(simdPathName(path));
        bool refused = false;
        EXPECT_EQ(chooseSimdPath(&refused), simdPathAvailable(path) ? path : widest);
        EXPECT_EQ(refused, !simdPathAvailable(path));
    }
}

}  // namespace
