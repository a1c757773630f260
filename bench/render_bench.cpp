// Whole-song render speed: nanoseconds per frame and the multiple of real
// time, for the built-in song and for a song that keeps every lane busy.
#include <benchmark/benchmark.h>

#include <vector>

#include <memory>

#include "engine/engine.h"
#include "engine/render_song.h"
#include "song/song_builder.h"
#include "song/song_image.h"
#include "wide/simd_path.h"

namespace {

// Every one of the 24 lanes holds a note for ten seconds (the noise preset
// on odd lanes, preset 0 on the others) while both vocoder buses run.
SongTables busySong() {
    SongBuilder song;
    for (uint32_t channel = 0; channel < 6; ++channel) {
        for (uint32_t lane = 0; lane < 4; ++lane) {
            PatternWriter pattern(36, 6, 100, 0);
            pattern.loadPreset(lane % 2 == 1 ? 14 : 0, 0).noteOn(36 + 7 * channel + lane, 100, 320).noteOff(0);
            song.setSequence(channel, lane, {song.addPattern(pattern)});
        }
    }
    song.setKeyframes(std::vector<std::vector<SongBuilder::Keyframe>>(16, {{0, 15}, {400, 3}}));
    for (uint32_t c = 0; c < 16; ++c) song.setColumn(c, 0.001f, 0.5f);
    song.setSegments(0, {400, 0});
    song.setSegments(1, {400, 10});
    return song.tables();
}

void renderWhole(benchmark::State& state, const SongView& song) {
    uint64_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        renderSong(song, [&](const uint32_t* f, uint32_t n) {
            benchmark::DoNotOptimize(f[n - 1]);
            frames += n;
            return true;
        });
    }
    using benchmark::Counter;
    state.counters["per_frame"] = Counter(static_cast<double>(frames), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["x_real_time"] = Counter(static_cast<double>(frames) / kSampleRate, Counter::kIsIterationInvariantRate);
    state.counters["frames"] = static_cast<double>(frames);
    state.SetLabel(simdPathName(chooseSimdPath()));
}

void BM_RenderBuiltInSong(benchmark::State& state) { renderWhole(state, embeddedSong()); }

void BM_RenderBusySong(benchmark::State& state) {
    const SongTables tables = busySong();
    renderWhole(state, tables.view());
}

// One stage of renderSample on its own, in the state one second into the
// busy song, to see where a frame's time goes.
template <void (*stage)(Engine&)>
void BM_Stage(benchmark::State& state) {
    const SongTables tables = busySong();
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, tables.view());
    std::vector<uint32_t> buffer(kBufferFrames);
    for (int i = 0; i < 5; ++i) fillBuffer(*engine, buffer.data(), kBufferBytes);
    for (auto _ : state) stage(*engine);
}

void channelSection(Engine& e) { renderChannels(e.synth); }

void vocoderSection(Engine& e) {
    renderVocoder(e.effects.vocoder, vocoderToneSource(e.synth), e.synth.noise.sample, e.synth.mutes,
                  e.synth.sends);
}

void masterSection(Engine& e) {
    SendSlots& sends = e.synth.sends;
    foldSends(sends);
    renderChorus(e.effects.chorus, sends);
    renderEcho(e.effects.echo, sends);
    renderReverb(e.effects.reverb, sends);
    benchmark::DoNotOptimize(packOutput(sends, masterLevel(e.synth)));
}

BENCHMARK(BM_Stage<channelSection>)->Name("BM_Stage/renderChannels");
BENCHMARK(BM_Stage<vocoderSection>)->Name("BM_Stage/renderVocoder");
BENCHMARK(BM_Stage<masterSection>)->Name("BM_Stage/masterSection");
BENCHMARK(BM_RenderBuiltInSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBusySong)->Unit(benchmark::kMillisecond);

}  // namespace
