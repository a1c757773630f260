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

}  // namespace

#include "wide/wide_render.h"

namespace {

void renderChannelsAvx512(ChannelBank& bank, float noise, SendSlot* slots) {
    SendSums sums;
    loadSends(slots, sums);
    renderChannelRun<Sixteen>(bank, 0, noise, sums);
    renderChannelRun<Octet>(bank, 16, noise, sums);
    storeSends(sums, slots);
}

void renderBandsAvx512(BandBank& bank, const VocoderShared& shared, float noise, SendSlot* slots) {
    SendSums sums;
    loadSends(slots, sums);
    renderBandRun<Sixteen>(bank, 0, shared, noise, sums);
    renderBandRun<Sixteen>(bank, 16, shared, noise, sums);
    storeSends(sums, slots);
}

}  // namespace

const WideKernels kAvx512Kernels = {renderChannelsAvx512, renderBandsAvx512};
