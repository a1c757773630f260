#include "synth/channel_record.h"

// Note events take their rates from the preset the lane has loaded. A lane
// that has never loaded one has no rates to take: the event leaves it as it is.

namespace {

// The envelope rates of a preset are exponents: a value v moves the level by
// 2^v per sample.
float rate(float exponent) { return roundToFloat(pow2(exponent)); }

}  // namespace

void noteOn(ChannelRecord& channel, uint32_t lane, uint32_t note, uint32_t velocity) {
    const float* r = channel.presetRow[lane];
    if (r == nullptr) return;
    laneOf(channel.pitch, lane) = static_cast<float>(static_cast<int64_t>(note) - 69);
    // The velocity is scaled by 1/127 as a float, widened to double so the
    // product is rounded once.
    laneOf(channel.velocityGain, lane) =
        roundToFloat(static_cast<double>(velocity) * static_cast<double>(1.0f / 127.0f));
    EnvelopeState& lfoEnvelope = channel.lfoEnvelope;
    laneOf(lfoEnvelope.attackRate, lane) = rate(r[kSlotLfoFade]);
    laneOf(lfoEnvelope.sustainLevel, lane) = 1.0f;
    laneOf(lfoEnvelope.decaying, lane) = 0.0f;
    for (uint32_t i = 0; i < kEnvelopeCount; ++i) {
        EnvelopeState& e = channel.envelopes[i];
        laneOf(e.attackRate, lane) = rate(r[envelopeSlot(i, kEnvAttack)]);
        laneOf(e.decayRate, lane) = -rate(r[envelopeSlot(i, kEnvDecay)]);
        laneOf(e.sustainLevel, lane) = r[envelopeSlot(i, kEnvSustain)];
        laneOf(e.decaying, lane) = 0.0f;
    }
}

void noteOff(ChannelRecord& channel, uint32_t lane) {
    const float* r = channel.presetRow[lane];
    if (r == nullptr) return;
    laneOf(channel.lfoEnvelope.attackRate, lane) = -rate(r[kSlotLfoFade]);
    laneOf(channel.lfoEnvelope.decaying, lane) = 0.0f;
    for (uint32_t i = 0; i < kEnvelopeCount; ++i) {
        EnvelopeState& e = channel.envelopes[i];
        laneOf(e.attackRate, lane) = -rate(r[envelopeSlot(i, kEnvRelease)]);
        laneOf(e.decaying, lane) = 0.0f;
    }
}
