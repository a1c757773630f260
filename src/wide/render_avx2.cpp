// The AVX2 path: two channels or two band groups per instruction. Compiled
// with -mavx2 (never with fused multiply-add); only reached when the
// processor has AVX2.
#include "wide/lane_banks.h"
#include "wide/octet.h"
#include "wide/wide_render.h"

namespace {

void renderChannelsAvx2(ChannelBank& bank, float noise, SendSlot* slots) {
    SendSums sums;
    loadSends(slots, sums);
    for (uint32_t lane = 0; lane < kChannelLanes; lane += 8) renderChannelRun<Octet>(bank, lane, noise, sums);
    storeSends(sums, slots);
}

void renderBandsAvx2(BandBank& bank, const VocoderShared& shared, float noise, SendSlot* slots) {
    SendSums sums;
    loadSends(slots, sums);
    for (uint32_t lane = 0; lane < kBandLanes; lane += 8) renderBandRun<Octet>(bank, lane, shared, noise, sums);
    storeSends(sums, slots);
}

}  // namespace

const WideKernels kAvx2Kernels = {renderChannelsAvx2, renderBandsAvx2};
