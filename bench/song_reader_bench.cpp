// How long the full check of an image from outside takes: the built-in song.
#include <benchmark/benchmark.h>

#include "song/song_image.h"

static void BM_ReadSongImage(benchmark::State& state) {
    std::vector<std::string> errors;
    for (auto _ : state) {
        SongView view;
        errors.clear();
        benchmark::DoNotOptimize(readSongImage(embeddedSongBytes(), embeddedSongSize(), "song.sgim", view, errors));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * embeddedSongSize()));
}
BENCHMARK(BM_ReadSongImage);
