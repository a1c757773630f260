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

// The digest of the first buffers of a song with some sources muted, and of
// the echo's line after them (the mutes reach the effects even where the
// master level is 0).
std::string mutedDigest(SimdPath path, const SongView& song, const SendMutes& mutes, int buffers) {
    ForcedPath forced(simdPathName(path));
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, song);
    engine->synth.mutes = mutes;
    Sha256 digest;
    std::vector<uint32_t> frames(kBufferFrames);
    for (int i = 0; i < buffers && fillBuffer(*engine, frames.data(), kBufferBytes) != 0; ++i)
        digest.add(frames.data(), kBufferBytes);
    digest.add(engine->effects.echo.storage, sizeof engine->effects.echo.storage);
    return digest.hex();
}

SendMutes mutesOf(std::initializer_list<int> lanes, bool busA, bool busB) {
    SendMutes mutes{};
    for (int lane : lanes) mutes.lanes[lane / 4][lane % 4] = -1;
    mutes.buses[0] = busA ? 0xFFFFFFFFu : 0;
    mutes.buses[1] = busB ? 0xFFFFFFFFu : 0;
    mutes.anyMuted = 0xFFFFFFFFu;
    return mutes;
}

TEST(SimdPaths, MutedLanesAndBusesStayOutOnEveryPath) {
    const std::vector<SimdPath> paths = widePaths();
    if (paths.empty()) GTEST_SKIP() << "this build or processor has the SSE2 path only";
    std::vector<int> allButOne;
    for (int lane = 0; lane < 24; ++lane)
        if (lane != 10) allButOne.push_back(lane);
    SendMutes solo = mutesOf({}, true, true);
    for (int lane : allButOne) solo.lanes[lane / 4][lane % 4] = -1;
    // Bus B first sounds after 15 s.
    const struct {
        SendMutes mutes;
        int buffers;
    } cases[] = {
        {mutesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 18}, true, false), 24},  // channels 0-2, half of 4, bus A
        {mutesOf({8, 9, 10, 11, 20, 21, 22, 23}, false, true), 90},  // channels 2 and 5 (the master level's), bus B
        {solo, 24},                                                  // one lane alone
        {mutesOf({}, false, false), 24},                             // the flag alone: nothing left out
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        const std::string reference = mutedDigest(SimdPath::sse2, embeddedSong(), cases[c].mutes, cases[c].buffers);
        if (c + 1 < std::size(cases)) {
            EXPECT_NE(reference, mutedDigest(SimdPath::sse2, embeddedSong(), SendMutes{}, cases[c].buffers))
                << "case " << c << ": the mutes must change the frames";
        }
        for (SimdPath path : paths) {
            EXPECT_EQ(mutedDigest(path, embeddedSong(), cases[c].mutes, cases[c].buffers), reference)
                << "case " << c << ", " << simdPathName(path);
        }
    }
    std::mt19937 rng(31);
    for (int i = 0; i < 6; ++i) {
        const SongTables tables = randomSong(rng);
        SendMutes mutes = mutesOf({}, rng() % 2 == 0, rng() % 2 == 0);
        for (int lane = 0; lane < 24; ++lane) mutes.lanes[lane / 4][lane % 4] = rng() % 2 == 0 ? -1 : 0;
        const std::string reference = mutedDigest(SimdPath::sse2, tables.view(), mutes, 8);
        for (SimdPath path : paths)
            EXPECT_EQ(mutedDigest(path, tables.view(), mutes, 8), reference) << "song " << i << ", " << simdPathName(path);
    }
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
