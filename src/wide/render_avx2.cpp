// The AVX2 path: two channels or two band groups per instruction. Compiled
// with -mavx2 (never with fused multiply-add); only reached when the
// processor has AVX2.
#include "wide/lane_banks.h"
#include "wide/octet.h"
#include "wide/wide_render.h"

namespace {

void renderChannelsAvx2(ChannelBank& bank, float noise, SendSlot* sends) {
    for (uint32_t lane = 0; lane < kChannelLanes; lane += 8) renderChannelRun<Octet>(bank, lane, noise, sends);
}

void renderBandsAvx2(BandBank& bank, const VocoderShared& shared, float noise, SendSlot* sends) {
    for (uint32_t lane = 0; lane < kBandLanes; lane += 8) renderBandRun<Octet>(bank, lane, shared, noise, sends);
}

}  // namespace

const WideKernels kAvx2Kernels = {renderChannelsAvx2, renderBandsAvx2};
