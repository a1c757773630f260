#include "wide/wide_frames.h"

#include "engine/engine.h"
#include "wide/lane_banks.h"

namespace {

bool processorHas(SimdPath path) {
    __builtin_cpu_init();
    if (path == SimdPath::avx2) return __builtin_cpu_supports("avx2");
    if (path == SimdPath::avx512) return __builtin_cpu_supports("avx512f");
    return true;
}

// The banks of one fillBuffer call, and the records they stand for.
struct Banks {
    ChannelBank channels;
    BandBank bands;
    ReverbBank reverb;
};

void gatherAll(const Engine& engine, const WideKernels& kernels, Banks& banks) {
    gatherChannels(engine.synth.channels, banks.channels);
    gatherBands(engine.effects.vocoder.buses, banks.bands);
    kernels.prepare(banks.channels, banks.bands, engine.synth.channels[kVocoderToneChannel]);
}

void scatterAll(const Banks& banks, Engine& engine) {
    scatterChannels(banks.channels, engine.synth.channels);
    scatterBands(banks.bands, engine.effects.vocoder.buses);
}

}  // namespace

const WideKernels* wideKernelsFor(SimdPath path) {
    if (!processorHas(path)) return nullptr;
    if (path == SimdPath::avx2) return &kAvx2Kernels;
    if (path == SimdPath::avx512) return &kAvx512Kernels;
    return nullptr;
}

bool renderFramesWide(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&)) {
    // The wide kernels add every lane; a render with muted lanes or buses
    // takes the four-wide path, which leaves them out.
    if (engine.wideKernels == nullptr || engine.synth.mutes.anyMuted != 0) return false;
    const WideKernels& k = *engine.wideKernels;
    Synth& synth = engine.synth;
    Vocoder& vocoder = engine.effects.vocoder;
    ChannelRecord& toneChannel = synth.channels[kVocoderToneChannel];
    Clock& clock = engine.sequencer.clock;
    Banks banks;
    banks.channels.seriesValid = false;
    gatherAll(engine, k, banks);
    gatherReverb(engine.effects.reverb, banks.reverb);
    bool begun = false;  // this sample of the channels was begun with the one before
    for (uint32_t i = 0; i < frames; ++i) {
        // The scheduler's events read and write the records.
        if (clock.samplesToNextEvent == 0) {
            scatterAll(banks, engine);
            runScheduler(engine);
            gatherAll(engine, k, banks);
        }
        if (!begun) k.begin(banks.channels);
        // The next sample is begun with this one unless the scheduler runs
        // before it, or it belongs to the next buffer (the records must then
        // hold this sample's state).
        begun = clock.samplesToNextEvent > 1 && i + 1 < frames;
        // The kernels write every send slot: no need to clear them.
        const float noise = stepNoise(synth);
        k.render(banks.channels, banks.bands, toneChannel, vocoder.shared, noise, synth.sends, begun);
        buffer[i] = k.master(banks.reverb, engine.effects, synth.sends, masterLevel(synth));
        --clock.samplesToNextEvent;
    }
    scatterAll(banks, engine);
    scatterReverb(banks.reverb, engine.effects.reverb);
    return true;
}
