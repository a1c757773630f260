#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <memory>

#include "effects/vocoder.h"
#include "sequencer/sequencer.h"
#include "song/song_builder.h"
#include "synth/kernels.h"

namespace {

float ratio(float x) { return semitoneRatio(splat(x))[0]; }

// The table cell of a running value V in a column with base ratio of `base`.
float cell(float value, float base) { return (ratio(value) - ratio(base)) / 2000.0f; }

// Builds the automation table of a song.
struct AutomationSong {
    std::unique_ptr<AutomationTable> table = std::make_unique<AutomationTable>();
    explicit AutomationSong(const SongBuilder& song) { buildAutomationTable(*table, song.tables().view()); }
    float at(uint32_t row, uint32_t column) const { return table->row(row)[column]; }
};

}  // namespace

TEST(AutomationTable, KeyframesGlideInStraightLinesFromZero) {
    // Base 0 and step 1 keep every running value exact: keyframe k aims at V = k.
    SongBuilder song;
    song.setColumn(0, 0.0f, 1.0f);
    song.setColumn(3, 0.0f, 1.0f);
    song.setColumn(15, 0.0f, 1.0f);
    const std::vector<SongBuilder::Keyframe> line = {{9, 10}, {19, 0}};
    song.setKeyframes({line, {}, {}, {{1878, 3}}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, line});
    AutomationSong built(song);

    for (uint32_t column : {0u, 15u}) {
        SCOPED_TRACE(column);
        // Rows 0 to 9 glide from the value 0 before row 0 up to 10, rows 10 to
        // 19 back down to 0, and nothing after the last keyframe is written.
        for (uint32_t r = 0; r <= 9; ++r) EXPECT_EQ(built.at(r, column), cell(r + 1.0f, 0.0f)) << r;
        for (uint32_t r = 10; r <= 19; ++r) EXPECT_EQ(built.at(r, column), cell(19.0f - r, 0.0f)) << r;
        for (uint32_t r = 20; r < kAutomationRows; ++r) ASSERT_EQ(built.at(r, column), 0.0f) << r;
    }
    // A lone keyframe at the last position glides over the whole column.
    EXPECT_EQ(built.at(0, 3), cell(3.0f / 1879.0f, 0.0f));
    EXPECT_NEAR(built.at(1878, 3), cell(3.0f, 0.0f), 1e-6f);
    for (uint32_t column : {1u, 2u, 4u, 14u}) {
        for (uint32_t r = 0; r < kAutomationRows; ++r) ASSERT_EQ(built.at(r, column), 0.0f) << column << " " << r;
    }
    for (uint32_t column = 0; column < kAutomationColumns; ++column) EXPECT_EQ(built.table->zeroRow()[column], 0.0f);
}

TEST(AutomationTable, TargetsSitOnTheColumnsGrid) {
    SongBuilder song;
    song.setColumn(2, 44.0f, 5.0f);
    std::vector<std::vector<SongBuilder::Keyframe>> keys(16);
    keys[2] = {{0, 0}, {10, 2}, {20, 15}, {1878, 0}};
    song.setKeyframes(keys);
    AutomationSong built(song);
    // k = 0 aims at the base itself: a cell of 0, exactly when reached in one
    // step, else up to the rounding of the repeated addition.
    EXPECT_EQ(built.at(0, 2), 0.0f);
    EXPECT_NEAR(built.at(1878, 2), 0.0f, 1e-5f);
    EXPECT_NEAR(built.at(10, 2), cell(54.0f, 44.0f), 1e-6f);
    EXPECT_NEAR(built.at(20, 2), cell(119.0f, 44.0f), 1e-4f);
}

TEST(AutomationTable, IsRebuiltFromZeroForEachSong) {
    // What an earlier song left in the table must not show through the rows
    // that this song's keyframes never reach.
    const auto table = std::make_unique<AutomationTable>();
    for (float& cell : table->rows) cell = 0.5f;
    buildAutomationTable(*table, SongBuilder().tables().view());
    for (float cell : table->rows) ASSERT_EQ(cell, 0.0f);
}

namespace {

constexpr float kPerSample = 1.0f / 1102.0f;
constexpr float kGateOpens = 0.00004f;
constexpr float kGateCloses = -0.0011f;

// Sets up the tracks of a song with the given segment lists over a table
// whose every cell is distinct, so a slope tells which row was applied, and
// a zero vocoder for the ticks to drive.
struct AutomationTracks {
    SongTables tables;
    std::unique_ptr<Sequencer> sequencer = std::make_unique<Sequencer>();
    std::unique_ptr<Vocoder> vocoder = std::make_unique<Vocoder>();
    AutomationTracks(const std::vector<uint16_t>& listA, const std::vector<uint16_t>& listB) {
        SongBuilder song;
        song.setSegments(0, listA);
        song.setSegments(1, listB);
        tables = song.tables();
        buildAutomationTable(sequencer->table, tables.view());
        for (uint32_t r = 0; r < kAutomationRows; ++r) {
            for (uint32_t c = 0; c < kAutomationColumns; ++c) {
                sequencer->table.rows[(1 + r) * kAutomationColumns + c] = 0.001f * r + 0.0001f * c;
            }
        }
        setUpTracks(*sequencer, tables.view());
    }

    // One tick of bus `bus`'s track, its targets handed to the vocoder as
    // the engine hands them before the next sample.
    void tick(uint32_t bus) {
        stepAutomationTrack(sequencer->automation[bus], sequencer->table, sequencer->busTargets[bus]);
        takeBusTargets(*vocoder, bus, sequencer->busTargets[bus]);
    }
    const float* row(uint32_t r) const { return sequencer->table.row(r); }
    const float* zeroRow() const { return sequencer->table.zeroRow(); }
};

void setGains(VocoderBus& bus, float gain) {
    for (BandGroup& g : bus.groups) g.gain = splat(gain);
}

// The slopes a tick must leave when the gains stood at `gain` and `row` was applied.
void expectSlopesToward(const VocoderBus& bus, const float* row, float gain) {
    for (uint32_t g = 0; g < 4; ++g) {
        for (uint32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(bus.groups[g].gainSlope[j], (row[4 * g + j] - gain) * kPerSample) << g << " " << j;
        }
    }
}

}  // namespace

TEST(AutomationTrack, RunsAndHoldsApplyTheirRowsOnePerTick) {
    // A run of 3 ticks from row 100, a hold of 2 ticks, a run of 1 tick at row 1,878.
    AutomationTracks tracks({3, 100, kHoldSegment | 2, 1, 1878}, {});
    const AutomationTrack& track = tracks.sequencer->automation[0];
    VocoderBus& busA = tracks.vocoder->buses[0];
    const float* expectedRows[] = {tracks.row(100),   tracks.row(101),   tracks.row(102),
                                   tracks.zeroRow(), tracks.zeroRow(), tracks.row(1878)};
    float gain = 0.25f;
    for (const float* row : expectedRows) {
        SCOPED_TRACE(row - tracks.zeroRow());
        setGains(busA, gain);
        tracks.tick(0);
        EXPECT_EQ(track.ended, 0u);
        EXPECT_EQ(track.countdown, kAutomationTick);
        expectSlopesToward(busA, row, gain);
        gain = -gain * 0.5f;
    }
    // The end writes nothing: the last tick's slopes stay in force.
    const VocoderBus before = busA;
    const float gateBefore = tracks.vocoder->shared.toneLevelSlope[0];
    setGains(busA, 3.0f);
    tracks.tick(0);
    EXPECT_EQ(track.ended, 0xFFFFFFFFu);
    for (uint32_t g = 0; g < 4; ++g) {
        for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(busA.groups[g].gainSlope[j], before.groups[g].gainSlope[j]);
    }
    EXPECT_EQ(tracks.vocoder->shared.toneLevelSlope[0], gateBefore);
    // Bus B's track, with an empty list, has touched nothing.
    expectSlopesToward(tracks.vocoder->buses[1], tracks.zeroRow(), 0.0f);
}

TEST(AutomationTrack, FirstValueOpensOrClosesTheBussToneGate) {
    struct Case {
        float first;
        float slope;
    };
    const Case cases[] = {
        {0.011f, kGateOpens},  {0.0109f, kGateCloses}, {0.7f, kGateOpens},
        {0.0f, kGateCloses},   {-1.0f, kGateCloses},   {std::numeric_limits<float>::quiet_NaN(), kGateCloses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        AutomationTracks tracks({}, {1, 7});
        tracks.sequencer->table.rows[(1 + 7) * kAutomationColumns] = c.first;
        tracks.tick(1);
        EXPECT_EQ(tracks.vocoder->shared.toneLevelSlope[1], c.slope);
        EXPECT_EQ(tracks.vocoder->shared.toneLevelSlope[0], 0.0f);
    }
}
