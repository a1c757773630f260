#include <gtest/gtest.h>

#include <vector>

#include "player/engine.h"
#include "player/player_context.h"
#include "sequencer/song_figures.h"
#include "song/song_builder.h"

TEST(SongFigures, BufferHoldingTheEndIsTheLastPlayed) {
    struct Case {
        uint64_t endSample;
        uint64_t buffers;
    };
    const Case cases[] = {
        {0, 2},        // ended before the first frame: both first buffers still play
        {8815, 2},     // on the last frame of the first buffer
        {8816, 2},     // on the first frame of the second
        {17631, 2},    // on the last frame of the second: no further buffer
        {17632, 3},    // on the first frame of the third: all of it plays
        {7438444, 844},
    };
    for (const Case& c : cases) EXPECT_EQ(buffersPlayed(c.endSample), c.buffers) << c.endSample;
}

TEST(SongFigures, BufferCountMatchesWhatFillBufferProduces) {
    // Bus A holds for n ticks of 1,102 samples: the song ends at n × 1,102.
    for (uint16_t ticks : {0, 8, 15, 16}) {
        SCOPED_TRACE(ticks);
        SongBuilder song;
        if (ticks > 0) song.setSegments(0, {static_cast<uint16_t>(0x8000 | ticks)});
        const SongTables tables = song.tables();
        const SongFigures figures = songFigures(tables.view());
        EXPECT_EQ(figures.song.endSample, ticks * 1102u);

        startEngine(tables.view());
        std::vector<uint32_t> buffer(kBufferFrames);
        uint64_t filled = 0;
        while (fillBuffer(buffer.data(), kBufferBytes) != 0) ++filled;
        // The player queues the two first buffers whatever they return.
        EXPECT_EQ(figures.buffers, filled < 2 ? 2 : filled);
        EXPECT_EQ(figures.frames, figures.buffers * kBufferFrames);
    }
}

TEST(SongFigures, CountsEachTracksEventsPatternsAndSegments) {
    SongBuilder song;
    const uint16_t riff = song.addPattern(
        PatternWriter(60, 4, 100, 0).loadPreset(2, 0).noteOn(62, 100, 2).noteOff(1));
    const uint16_t tweak = song.addPattern(PatternWriter(0, 0, 0, 0).setParam(3, -5, 4));
    song.setSequence(0, 0, {riff, tweak, riff});
    song.setSequence(4, 2, {tweak});
    song.setSegments(0, {0x8000 | 3, 2, 40, 0x8000 | 1});
    const SongTables tables = song.tables();
    const SongFigures figures = songFigures(tables.view());

    const TrackFigures& first = figures.tracks[0];
    EXPECT_EQ(first.noteOns, 2u);
    EXPECT_EQ(first.noteOffs, 2u);
    EXPECT_EQ(first.paramSets, 1u);
    EXPECT_EQ(first.presetLoads, 2u);
    EXPECT_EQ(first.patternRefs, 3u);
    EXPECT_EQ(first.distinctPatterns, 2u);
    EXPECT_EQ(first.endSample, 10 * 1378u);
    EXPECT_EQ(first.lastEventSample, 9 * 1378);

    const TrackFigures& other = figures.tracks[18];
    EXPECT_EQ(other.paramSets, 1u);
    EXPECT_EQ(other.patternRefs, 1u);
    EXPECT_EQ(other.endSample, 4 * 1378u);
    EXPECT_EQ(other.lastEventSample, 0);

    const TrackFigures& empty = figures.tracks[1];
    EXPECT_EQ(empty.endSample, 0u);
    EXPECT_EQ(empty.lastEventSample, kNoEvent);
    EXPECT_EQ(empty.patternRefs, 0u);

    const TrackFigures& busA = figures.tracks[24];
    EXPECT_EQ(busA.segments, 3u);
    EXPECT_EQ(busA.holds, 2u);
    EXPECT_EQ(busA.runs, 1u);
    EXPECT_EQ(busA.ticks, 6u);
    EXPECT_EQ(busA.endSample, 6 * 1102u);
    EXPECT_EQ(busA.lastEventSample, 5 * 1102);
    EXPECT_EQ(figures.tracks[25].lastEventSample, kNoEvent);

    const TrackFigures& whole = figures.song;
    EXPECT_EQ(whole.noteOns, 2u);
    EXPECT_EQ(whole.paramSets, 2u);
    EXPECT_EQ(whole.patternRefs, 4u);
    EXPECT_EQ(whole.distinctPatterns, 2u);
    EXPECT_EQ(whole.segments, 3u);
    EXPECT_EQ(whole.endSample, 10 * 1378u);
    EXPECT_EQ(whole.lastEventSample, 9 * 1378);
    EXPECT_EQ(figures.buffers, 2u);
}
