#include <benchmark/benchmark.h>

#include "player/player_context.h"
#include "song/song_builder.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

namespace {

// All 24 lanes playing: the channels cost the same whether a lane sounds or
// not, so this is the figure of every sample of the song.
void renderChannelsPerSample(benchmark::State& state) {
    SongBuilder builder;
    const SongTables tables = builder.tables();
    gSong = tables.view();
    zeroFill(&gContext, sizeof gContext);
    zeroFill(gChannels, sizeof gChannels);
    gContext.noiseState = 1;
    expandPresets();
    for (uint32_t c = 0; c < kChannelCount; ++c) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            loadPreset(gChannels[c], lane, (c + lane) % 2 == 0 ? 0 : 14);
            noteOn(gChannels[c], lane, 48 + 5 * c + lane, 100);
        }
    }
    for (auto _ : state) {
        renderChannels();
        benchmark::DoNotOptimize(gSendSlots);
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(renderChannelsPerSample);

}  // namespace
