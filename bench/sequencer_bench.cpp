// The sequencer on a song of the embedded song's scale: every note track
// busy for about three minutes, both automation tracks running all along.
#include <benchmark/benchmark.h>

#include <memory>

#include "sequencer/sequencer.h"
#include "sequencer/song_figures.h"
#include "song/song_builder.h"

namespace {

// A linear congruential step on the caller's state, returning the upper 16 bits (0 to 65535),
// whose period is longer than the low bits'. Starting from state 1 gives the same song each run.
uint32_t nextValue(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

SongTables busySong() {
    SongBuilder song;
    uint32_t state = 1;
    std::vector<uint16_t> patterns;
    for (int p = 0; p < 73; ++p) {
        PatternWriter pattern(31, 5, 60, 6);
        // Every fifth pattern starts by loading a preset from 0 to 14.
        if (p % 5 == 0) pattern.loadPreset(nextValue(state) % 15, 0);
        for (int e = 0; e < 9; ++e) {
            // Notes 31 to 62 and velocities 60 to 123 match the writer's bases 31 and 60 with 5
            // and 6 bits, 32 and 64 values.
            pattern.noteOn(31 + nextValue(state) % 32, 60 + nextValue(state) % 64, 1 + nextValue(state) % 3);
            pattern.noteOff(1 + nextValue(state) % 2);
        }
        patterns.push_back(song.addPattern(pattern));
    }
    for (uint32_t track = 0; track < 24; ++track) {
        std::vector<uint16_t> list;
        // Track 0 to 23 splits into channel track / 4 and lane track % 4; each plays 160 random
        // picks of the 73 patterns.
        for (int i = 0; i < 160; ++i) list.push_back(patterns[nextValue(state) % patterns.size()]);
        song.setSequence(track / 4, track % 4, list);
    }
    std::vector<std::vector<SongBuilder::Keyframe>> keys(16);
    for (uint32_t c = 0; c < 16; ++c) {
        song.setColumn(c, 44.0f, 5.0f);
        // Keyframe positions advance by 1 to 6, so each of the 16 columns gets several hundred
        // keys with levels 0 to 15.
        for (uint32_t p = 0; p < 1879; p += 1 + nextValue(state) % 6) keys[c].push_back({p, nextValue(state) % 16});
    }
    song.setKeyframes(keys);
    const uint16_t segments[] = {0x8000 | 796, 1800, 0, 1800, 50, 0x8000 | 100};
    // Bus 1 gets the same segment words as bus 0, less the first.
    song.setSegments(0, {segments, segments + 6});
    song.setSegments(1, {segments + 1, segments + 6});
    return song.tables();
}

void recordWholeSchedule(benchmark::State& state) {
    const SongTables tables = busySong();
    uint64_t runs = 0;
    for (auto _ : state) {
        const SongSchedule schedule = recordSchedule(tables.view());
        runs = schedule.runs.size();
        benchmark::DoNotOptimize(schedule.endSample);
    }
    state.counters["runs"] = static_cast<double>(runs);
    // The schedule is recorded once more outside the timed loop, and its end sample divided by
    // 44100 gives the song length in seconds.
    state.counters["songSeconds"] = static_cast<double>(recordSchedule(tables.view()).endSample) / 44100.0;
}
BENCHMARK(recordWholeSchedule)->Unit(benchmark::kMillisecond);

void buildTable(benchmark::State& state) {
    const SongTables tables = busySong();
    const auto table = std::make_unique<AutomationTable>();
    for (auto _ : state) {
        buildAutomationTable(*table, tables.view());
        // Reading row 16 keeps the table's building from being optimised away.
        benchmark::DoNotOptimize(table->rows[16]);
    }
}
BENCHMARK(buildTable)->Unit(benchmark::kMicrosecond);

}  // namespace
