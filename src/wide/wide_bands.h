#pragma once
// The vocoder's band groups on a wide path, a run of lanes at a time. The
// instruction set comes in as `Isa` (see lane_kernels.h).
#include <cstdint>

#include "effects/vocoder.h"
#include "wide/lane_banks.h"
#include "wide/lane_kernels.h"
#include "wide/send_sums.h"

namespace {

#define BAND(field) offsetof(BandGroup, field)

// Band lanes `lane` on (bus A's below lane 16, bus B's from there), added
// into `sums` in group order.
template <class Isa, class V>
[[gnu::always_inline]] inline void renderBandRun(BandBank& bank, uint32_t lane, const VocoderShared& shared,
                                              float noiseSample, typename Isa::Sums& sums) {
    const LaneRun r{bank.rows, 0, lane};
    const uint32_t split = lane < 16 ? 16 - lane : 0;
    const auto perBus = [&](const Quad& q) { return splitBroadcast<V>(q[0], q[1], split); };
    const V tone = perBus(shared.toneExcitation);
    const V noise = broadcast<V>(noiseSample);
    const V rightPan = 1.0f - perBus(shared.pan);
    const V leftPan = 1.0f + perBus(shared.pan);
    const Pair<V> toned = stepResonator<Isa>(r, BAND(toneResonator), tone);
    const V weighted = toned.first * r.at<V>(BAND(toneWeightReal)) + toned.second * r.at<V>(BAND(toneWeightImag));
    const V band = stepResonator<Isa>(r, BAND(noiseResonator), noise).second + weighted;
    const V power = smooth(r, BAND(powerSmoother), band * band).first;
    V& gain = r.at<V>(BAND(gain));
    gain = gain + r.at<V>(BAND(gainSlope));
    const MaskOf<V> excited = power > 0.0f;
    const V out = maskAnd((gain / Isa::vsqrt(power)) * band, excited);
    const V right = rightPan * out;
    const V left = leftPan * out;
    // A run lies within one bus: its groups share the bus's levels.
    addSends<Isa, false>(sums, right, left, bank.sendLevels[lane / 16], 0);
}

#undef BAND

}  // namespace
