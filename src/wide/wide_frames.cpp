#include "wide/wide_frames.h"

#include "effects/master.h"
#include "effects/vocoder.h"
#include "player/player_context.h"
#include "sequencer/track_table.h"
#include "wide/lane_banks.h"

namespace {

const WideKernels* gKernels = nullptr;

bool processorHas(SimdPath path) {
    __builtin_cpu_init();
    if (path == SimdPath::avx2) return __builtin_cpu_supports("avx2");
    if (path == SimdPath::avx512) return __builtin_cpu_supports("avx512f");
    return true;
}

// The records the scheduler's events and every other stage see, from the banks.
void scatterAll(const ChannelBank& channels, const BandBank& bands) {
    scatterChannels(channels, gChannels);
    scatterBands(bands, gVocoderBusA, gVocoderBusB);
}

void gatherAll(ChannelBank& channels, BandBank& bands) {
    gatherChannels(gChannels, channels);
    gatherBands(gVocoderBusA, gVocoderBusB, bands);
}

constexpr uint32_t kVocoderSourceRow =
    (offsetof(ChannelRecord, filters[0].resonator.real2) - kChannelRowOrigin) / sizeof(Quad);

}  // namespace

const WideKernels* wideKernelsFor(SimdPath path) {
    if (!processorHas(path)) return nullptr;
    if (path == SimdPath::avx2) return &kAvx2Kernels;
    if (path == SimdPath::avx512) return &kAvx512Kernels;
    return nullptr;
}

void selectWideKernels(const WideKernels* kernels) { gKernels = kernels; }

bool renderFramesWide(uint32_t* buffer, uint32_t frames) {
    if (gKernels == nullptr) return false;
    const WideKernels& k = *gKernels;
    ChannelBank channels;
    BandBank bands;
    gatherAll(channels, bands);
    for (uint32_t i = 0; i < frames; ++i) {
        if (gContext.samplesToNextEvent == 0) {
            scatterAll(channels, bands);
            advanceTracks();
            gatherAll(channels, bands);
        }
        startChannelStage();
        k.renderChannels(channels, gContext.noiseSample, gSendSlots);
        gChannels[0].filters[0].resonator.real2 = *reinterpret_cast<const Quad*>(channels.rows[kVocoderSourceRow]);
        prepareVocoder();
        k.renderBands(bands, gVocoderShared, gContext.noiseSample, gSendSlots);
        buffer[i] = renderMasterSection();
        --gContext.samplesToNextEvent;
    }
    scatterAll(channels, bands);
    return true;
}
