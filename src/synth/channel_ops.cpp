#include "synth/channel_record.h"

namespace {

// A signed byte scaled by a power of two, rounded once to float32.
float scaleByte(int32_t mantissa, int32_t exponent) {
    return roundToFloat(mantissa * pow2(exponent));
}

// An oscillator's shape value v gives the rising fraction L = v + 0.5 of its
// cycle and the slopes of both halves of the triangle. L and the slopes are
// worked out in double and rounded once, so a value just below a float
// boundary cannot round twice.
void setShape(OscillatorState& s, uint32_t lane, float shape) {
    const double limit = static_cast<double>(shape) + 0.5;
    laneOf(s.limit, lane) = roundToFloat(limit);
    laneOf(s.riseSlope, lane) = roundToFloat(1.0 / limit);
    laneOf(s.fallSlope, lane) = roundToFloat(1.0 / (limit - 1.0));
}

}  // namespace

void scaleBytes(uint32_t count, const int8_t* exponents, const int8_t* mantissas, float* out) {
    for (uint32_t i = 0; i < count; ++i) out[i] = scaleByte(mantissas[i], exponents[i]);
}

void expandPresets(PresetValues& presets, const int8_t* exponents, const int8_t* rows) {
    for (uint32_t p = 0; p < kPresetCount; ++p) scaleBytes(kPresetParams, exponents, rows + p * kPresetParams, presets[p]);
}

void loadPreset(ChannelRecord& channel, uint32_t lane, uint32_t index, const PresetValues& presets) {
    if (index >= kPresetCount) index = 0;
    const float* r = presets[index];
    channel.presetRow[lane] = r;
    for (uint32_t j = 0; j < kOscillatorCount; ++j) {
        OscillatorSlot& osc = channel.oscillators[j];
        laneOf(osc.gain, lane) = r[oscillatorSlot(j, kOscGain)];
        // The octaves become a frequency ratio 2^v, in double, rounded once.
        laneOf(osc.ratio, lane) = roundToFloat(pow2(r[oscillatorSlot(j, kOscOctaves)]));
        setShape(osc.state, lane, r[oscillatorSlot(j, kOscShape)]);
    }
    for (uint32_t m = 0; m < kFilterCount; ++m) {
        FilterSlot& f = channel.filters[m];
        laneOf(f.cutoff, lane) = r[filterSlot(m, kFilterCutoff)];
        laneOf(f.resonance, lane) = r[filterSlot(m, kFilterResonance)];
        laneOf(f.keyTrack, lane) = r[filterSlot(m, kFilterKeyTrack)];
        laneOf(f.envDepth, lane) = r[filterSlot(m, kFilterEnvDepth)];
        laneOf(f.lfoDepth, lane) = r[filterSlot(m, kFilterLfoDepth)];
        laneOf(f.highPassGain, lane) = r[filterSlot(m, kFilterHighPass)];
        laneOf(f.lowPassGain, lane) = r[filterSlot(m, kFilterLowPass)];
        laneOf(f.bandPassGain, lane) = r[filterSlot(m, kFilterBandPass)];
    }
    laneOf(channel.lfo.increment, lane) = r[kSlotLfoRate];
    laneOf(channel.lfo.phase, lane) = 0.0f;
    setShape(channel.lfo, lane, r[kSlotLfoShape]);
    for (uint32_t k = 0; k < kLiveParams; ++k) laneOf(channel.liveParams[k], lane) = r[k];
}

void setParam(ChannelRecord& channel, uint32_t lane, uint32_t index, int32_t value, const int8_t* exponents) {
    // Only the first eleven preset parameters have a live copy in the record;
    // the song sends no other index, and ignoring one keeps the record intact.
    if (index >= kLiveParams) return;
    laneOf(channel.liveParams[index], lane) = scaleByte(value, exponents[index]);
}
