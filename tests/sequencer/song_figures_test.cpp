/*
 * Checks the figures songFigures derives from song tables: how many audio buffers a song plays,
 * and per-track counts of events, patterns and segments. The first test ties the buffer count to
 * the end sample at buffer boundaries. The second compares that count with how often fillBuffer
 * returns nonzero on a freshly started Engine. The third builds a small song and compares one-line
 * summaries of chosen tracks and of the whole song with expected text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <memory>

#include "engine/engine.h"
#include "sequencer/song_figures.h"
#include "song/song_builder.h"

// The cases put buffer boundaries at multiples of 8816 frames. The count is end / 8816 + 1, never
// below 2: 17631 gives 1 + 1 = 2, 17632 gives 2 + 1 = 3, and 7438444 gives 843 + 1 = 844.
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
        // With 0 ticks no segment is set, and the song is expected to end at sample 0. The other
        // counts sit on boundaries: 8 × 1102 = 8816 is the second buffer's first frame, and 16 ×
        // 1102 = 17632 is the third's.
        if (ticks > 0) song.setSegments(0, {static_cast<uint16_t>(kHoldSegment | ticks)});
        const SongTables tables = song.tables();
        const SongFigures figures = songFigures(tables.view());
        EXPECT_EQ(figures.song.endSample, ticks * 1102u);

        const auto engine = std::make_unique<Engine>();
        // Each round starts a fresh engine on the same tables the figures came from, then counts
        // the fillBuffer calls that return nonzero.
        startEngine(*engine, tables.view());
        std::vector<uint32_t> buffer(kBufferFrames);
        uint64_t filled = 0;
        while (fillBuffer(*engine, buffer.data(), kBufferBytes) != 0) ++filled;
        // The player queues the two first buffers whatever they return.
        EXPECT_EQ(figures.buffers, filled < 2 ? 2 : filled);
        EXPECT_EQ(figures.frames, figures.buffers * kBufferFrames);
    }
}

namespace {

// Puts every count of a TrackFigures on one line, so a single EXPECT_EQ shows them all; kNoEvent
// prints as none.
std::string summary(const TrackFigures& t) {
    std::ostringstream s;
    s << "end " << t.endSample << " last ";
    if (t.lastEventSample == kNoEvent) {
        s << "none";
    } else {
        s << t.lastEventSample;
    }
    s << " | on " << t.noteOns << " off " << t.noteOffs << " param " << t.paramSets << " preset " << t.presetLoads
      << " | patterns " << t.patternRefs << " of " << t.distinctPatterns << " | segments " << t.segments << " ("
      << t.holds << " holds " << t.runs << " runs) " << t.ticks << " ticks";
    return s.str();
}

}  // namespace

// Sequence list (a, b) of setSequence is track a × 4 + b, so list (4, 2) is tracks[18]; tracks[24]
// and tracks[25] carry segment lists 0 and 1.
TEST(SongFigures, CountsEachTracksEventsPatternsAndSegments) {
    SongBuilder song;
    const uint16_t riff = song.addPattern(
        PatternWriter(60, 4, 100, 0).loadPreset(2, 0).noteOn(62, 100, 2).noteOff(1));
    const uint16_t tweak = song.addPattern(PatternWriter(0, 0, 0, 0).setParam(3, -5, 4));
    song.setSequence(0, 0, {riff, tweak, riff});
    song.setSequence(4, 2, {tweak});
    // Two holds and a run give 3 + 2 + 1 = 6 ticks, so bus 0 ends at 6 × 1102 = 6612, and its last
    // event falls at the start of the sixth tick, 5 × 1102 = 5510.
    song.setSegments(0, {kHoldSegment | 3, 2, 40, kHoldSegment | 1});
    const SongTables tables = song.tables();
    const SongFigures figures = songFigures(tables.view());

    struct Expected {
        const char* what;
        // Refers into figures, which outlives cases.
        const TrackFigures& figures;
        std::string summary;
    };
    // The song line sums the tracks: param 2 is the tweak in list 0 plus its use in list 18, and 4
    // references name 2 distinct patterns.
    const Expected cases[] = {
        {"three patterns, two of them distinct", figures.tracks[0],
         "end 13780 last 12402 | on 2 off 2 param 1 preset 2 | patterns 3 of 2 | segments 0 (0 holds 0 runs) 0 ticks"},
        {"a lone parameter set", figures.tracks[18],
         "end 5512 last 0 | on 0 off 0 param 1 preset 0 | patterns 1 of 1 | segments 0 (0 holds 0 runs) 0 ticks"},
        {"an empty list", figures.tracks[1],
         "end 0 last none | on 0 off 0 param 0 preset 0 | patterns 0 of 0 | segments 0 (0 holds 0 runs) 0 ticks"},
        {"holds and a run", figures.tracks[24],
         "end 6612 last 5510 | on 0 off 0 param 0 preset 0 | patterns 0 of 0 | segments 3 (2 holds 1 runs) 6 ticks"},
        {"an empty segment list", figures.tracks[25],
         "end 0 last none | on 0 off 0 param 0 preset 0 | patterns 0 of 0 | segments 0 (0 holds 0 runs) 0 ticks"},
        {"the whole song", figures.song,
         "end 13780 last 12402 | on 2 off 2 param 2 preset 2 | patterns 4 of 2 | segments 3 (2 holds 1 runs) 6 ticks"},
    };
    for (const Expected& c : cases) EXPECT_EQ(summary(c.figures), c.summary) << c.what;
    // The song ends at 13780, which is before frame 17632, so only the two first buffers play.
    EXPECT_EQ(figures.buffers, 2u);
}
