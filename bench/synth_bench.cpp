#include <benchmark/benchmark.h>

#include <memory>

#include "song/song_builder.h"
#include "synth/synth.h"

namespace {

// All 24 lanes playing: the channels cost the same whether a lane sounds or
// not, so this is the figure of every sample of the song.
void renderChannelsPerSample(benchmark::State& state) {
    SongBuilder builder;
    const SongTables tables = builder.tables();
    const auto owner = std::make_unique<Synth>();
    Synth& synth = *owner;
    setUpSynth(synth, tables.view());
    SynthEvents events{synth};
    for (uint32_t c = 0; c < kChannelCount; ++c) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            events.loadPreset(c, lane, (c + lane) % 2 == 0 ? 0 : 14);
            events.noteOn(c, lane, 48 + 5 * c + lane, 100);
        }
    }
    for (auto _ : state) {
        renderChannels(synth);
        benchmark::DoNotOptimize(synth.sends);
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(renderChannelsPerSample);

}  // namespace
