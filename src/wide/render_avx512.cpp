// The AVX-512 path: four channels or four band groups per instruction (the
// last two channels with AVX). Compiled with -mavx512f (never with fused
// multiply-add); only reached when the processor has AVX-512F.
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "wide/lane_banks.h"
#include "wide/octet.h"

namespace {

typedef float Sixteen __attribute__((vector_size(64)));

Sixteen vmin(Sixteen a, Sixteen b) { return (Sixteen)_mm512_min_ps((__m512)a, (__m512)b); }
Sixteen vmax(Sixteen a, Sixteen b) { return (Sixteen)_mm512_max_ps((__m512)a, (__m512)b); }
Sixteen vsqrt(Sixteen a) { return (Sixteen)_mm512_sqrt_ps((__m512)a); }

// The send sums: sends 0 and 1, 2 and 3, 4 and none, each as right, right,
// left, left Quads.
struct Sums {
    Sixteen g[3];
};
constexpr uint32_t kSumQuads = 12;
constexpr uint32_t kSumSend[kSumQuads] = {0, 1, 0, 1, 2, 3, 2, 3, 4, kSendCount, 4, kSendCount};
constexpr bool kSumLeft[kSumQuads] = {false, false, true, true, false, false, true, true, false, false, true, true};

// Quad k of a source's right and left lanes as right, right, left, left.
template <int k>
[[gnu::always_inline]] inline Sixteen spread(Sixteen right, Sixteen left) {
    return (Sixteen)_mm512_shuffle_f32x4((__m512)right, (__m512)left, k * 0x55);
}

// The same for the last two channels, whose lanes fill half a register.
template <int k>
[[gnu::always_inline]] inline Sixteen spread(Octet right, Octet left) {
    return spread<k>((Sixteen)_mm512_castps256_ps512((__m256)right), (Sixteen)_mm512_castps256_ps512((__m256)left));
}

}  // namespace

#include "wide/wide_render.h"

namespace {

// The lanes of two 24-lane rows whose floats have equal bits.
uint32_t sameLanes(const float* a, const float* b) {
    const __m512i low = _mm512_load_si512(a);
    const __m512i high = _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(a + 16)));
    const __m512i lowKey = _mm512_load_si512(b);
    const __m512i highKey = _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(b + 16)));
    return static_cast<uint32_t>(_mm512_cmpeq_epi32_mask(low, lowKey)) |
           (static_cast<uint32_t>(_mm512_mask_cmpeq_epi32_mask(0xFF, high, highKey)) << 16);
}

void prepareAvx512(ChannelBank& channels, BandBank& bands, const ChannelRecord& tone) {
    prepareSendLevels(channels, bands, tone);
}

[[gnu::always_inline]] inline void beginChannels(ChannelBank& channels) {
    startChannelRun<Sixteen>(channels, 0);
    startChannelRun<Octet>(channels, 16);
    refreshSeries<Sixteen>(channels, sameLanes);
}

void beginAvx512(ChannelBank& channels) { beginChannels(channels); }

void renderAvx512(ChannelBank& channels, BandBank& bands, ChannelRecord& tone, VocoderShared& shared, float noise,
                  SendSlot* slots, bool beginNext) {
    Sums sums{};
    finishChannelRun<Sixteen>(channels, 0, noise, sums);
    finishChannelRun<Octet>(channels, 16, noise, sums);
    prepareTone(channels, tone, shared);
    if (beginNext) beginChannels(channels);
    renderBandRun<Sixteen>(bands, 0, shared, noise, sums);
    renderBandRun<Sixteen>(bands, 16, shared, noise, sums);
    storeSums(sums, slots);
}

void reverbAvx512(ReverbBank& bank, Reverb& reverb, SendSlot* slots) {
    ReverbStage stage = startReverb(bank, reverb, slots);
    renderReverbRun<Sixteen>(stage, 0, [](const uint8_t* base, auto offsets) {
        return (Sixteen)_mm512_i32gather_ps((__m512i)offsets, base, 1);
    });
    renderReverbRun<Octet>(stage, 16, [](const uint8_t* base, auto offsets) {
        return (Octet)_mm256_i32gather_ps(reinterpret_cast<const float*>(base), (__m256i)offsets, 1);
    });
    finishReverb(stage, slots);
}

}  // namespace

const WideKernels kAvx512Kernels = {prepareAvx512, beginAvx512, renderAvx512, reverbAvx512};
