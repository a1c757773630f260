// How long a recompile of the built-in song's source takes, as `songtool
// play --watch` does it on every save: parse, compile (the instruments
// measured before), write the image and read it back.
#include <benchmark/benchmark.h>

#include "compiler/encode/song_compiler.h"
#include "compiler/parse/song_parser.h"
#include "song/song_image.h"

static void BM_CompileBuiltInSongSource(benchmark::State& state) {
    const SourceLoader files = fileLoader();
    for (auto _ : state) {
        SongSource source;
        Diagnostics diags;
        SongTables tables;
        if (!parseSong(SOURCE_DIR "/song/song.txt", files, source, diags) || !compileSong(source, tables, diags)) {
            state.SkipWithError("the built-in song's source does not compile");
            break;
        }
        const std::vector<uint8_t> image = writeSongImage(tables.view());
        SongView view;
        std::vector<std::string> refusals;
        benchmark::DoNotOptimize(readSongImage(image.data(), image.size(), "song.txt", view, refusals));
    }
}
BENCHMARK(BM_CompileBuiltInSongSource)->Unit(benchmark::kMillisecond);
