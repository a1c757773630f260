// The AVX2 path: two channels or two band groups per instruction. Compiled
// with -mavx2 (never with fused multiply-add); only reached when the
// processor has AVX2.
#include "wide/lane_banks.h"
#include "wide/octet.h"
#include "wide/wide_bands.h"
#include "wide/wide_channels.h"
#include "wide/wide_loop.h"
#include "wide/wide_master.h"

namespace {

// What the kernels take from AVX2 (see lane_kernels.h).
struct Avx2 : OctetOps {
    // The send sums: each send as a right and a left Quad.
    struct Sums {
        Octet g[5];
    };
    static constexpr uint32_t kSumQuads = 10;
    static constexpr uint32_t kSumSend[kSumQuads] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    static constexpr bool kSumLeft[kSumQuads] = {false, true, false, true, false, true, false, true, false, true};

    // Quad k of a source's right and left lanes, side by side.
    template <int k>
    [[gnu::always_inline]] static Octet spread(Octet right, Octet left) {
        return (Octet)_mm256_permute2f128_ps((__m256)right, (__m256)left, k | (2 + k) << 4);
    }
};

// The lanes of two 24-lane rows whose floats have equal bits.
uint32_t sameLanes(const float* a, const float* b) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kChannelLanes; i += 8) {
        const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_load_si256(reinterpret_cast<const __m256i*>(b + i));
        mask |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x, y)))) << i;
    }
    return mask;
}

[[gnu::always_inline]] inline void beginChannels(ChannelBank& channels) {
    for (uint32_t lane = 0; lane < kChannelLanes; lane += 8) startChannelRun<Avx2, Octet>(channels, lane);
    refreshSeries<Octet>(channels, sameLanes);
}

template <bool kBeginNext>
[[gnu::always_inline]] inline void renderAvx2(ChannelBank& channels, BandBank& bands, ChannelRecord& tone, VocoderShared& shared, float noise,
                SendSlot* slots) {
    Avx2::Sums sums{};
    const Octet resonated = finishChannelRun<Avx2, Octet>(channels, 0, noise, sums);
    for (uint32_t lane = 8; lane < kChannelLanes; lane += 8) finishChannelRun<Avx2, Octet>(channels, lane, noise, sums);
    prepareTone(resonated, tone, shared);
    if constexpr (kBeginNext) beginChannels(channels);
    for (uint32_t lane = 0; lane < kBandLanes; lane += 8) renderBandRun<Avx2, Octet>(bands, lane, shared, noise, sums);
    storeSums<Avx2>(sums, slots);
}

[[gnu::always_inline]] inline uint32_t masterAvx2(ReverbBank& bank, Effects& effects, SendSlots& sends, float masterLevel) {
    ReverbStage reverb = startReverb(bank, effects.reverb);
    for (uint32_t lane = 0; lane < kReverbLanes; lane += 8) {
        renderReverbRun<Octet>(reverb, lane, [](const uint8_t* base, auto offsets) {
            return (Octet)_mm256_i32gather_ps(reinterpret_cast<const float*>(base), (__m256i)offsets, 1);
        });
    }
    foldSends(sends);
    return runMasterSection(wideMasterStages(effects, reverb, [](auto) {}), sends, masterLevel);
}

struct Avx2Path {
    using Isa = Avx2;
    static void begin(ChannelBank& channels) { beginChannels(channels); }
    template <bool kBeginNext>
    static uint32_t frame(Banks& banks, ChannelRecord& tone, Effects& effects, float noise, SendSlots& sends,
                          float masterLevel) {
        SendSlots slots;
        renderAvx2<kBeginNext>(banks.channels, banks.bands, tone, effects.vocoder.shared, noise, slots);
        const uint32_t frame = masterAvx2(banks.reverb, effects, slots, masterLevel);
        keepSends(slots, sends);
        return frame;
    }
};

void renderFramesAvx2(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&)) {
    renderFramesOn<Avx2Path>(engine, buffer, frames, runScheduler);
}

}  // namespace

const WideKernels kAvx2Kernels = {renderFramesAvx2};
