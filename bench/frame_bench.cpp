// Composing one console picture: it runs between two audio buffers, so it
// must stay far below the ~200 ms that one buffer plays (target: 2 ms for a
// 200 x 60 window).
#include <benchmark/benchmark.h>

#include <memory>

#include "song/song_builder.h"
#include "song/song_image.h"
#include "visual/capture_console.h"
#include "visual/frame_composer.h"

namespace {

// The frame number puts the glyph line's pen at column 8 of the window.
constexpr uint32_t kFrameWithGlyphs = 248;

void composeFrames(benchmark::State& state, const SongView& song) {
    CaptureConsole console(200, 60);
    const auto picture = std::make_unique<Picture>();
    NoiseSource noise{};
    for (auto _ : state) {
        picture->frameCount = kFrameWithGlyphs - 1;
        drawScreen(*picture, console, song, noise);
        benchmark::DoNotOptimize(console.written.data());
    }
}

void frameOfBuiltInSong(benchmark::State& state) {
    composeFrames(state, embeddedSong());
}
BENCHMARK(frameOfBuiltInSong)->Unit(benchmark::kMicrosecond);

// The heaviest glyph line a song can hold: every glyph uses every stroke and
// the line spans the whole window, under a message that fills it.
void frameOfDensestGlyphLine(benchmark::State& state) {
    SongBuilder builder;
    for (uint32_t code = 0; code < 48; ++code) builder.setGlyph(code, 0x3FFFFF);
    builder.setGlyphCodes(std::vector<uint8_t>(20, 7));
    builder.setMessage(std::string(12000, 'M'));
    const SongTables tables = builder.tables();
    composeFrames(state, tables.view());
}
BENCHMARK(frameOfDensestGlyphLine)->Unit(benchmark::kMicrosecond);

}  // namespace
