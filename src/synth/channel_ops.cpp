#include "song/song_view.h"
#include "synth/channel_record.h"

ChannelRecord gChannels[kChannelCount];
float gPresetValues[kPresetCount][kPresetParams];

namespace {

const int8_t* paramExponents() { return reinterpret_cast<const int8_t*>(songBytes(kPEXP)); }

// A signed byte scaled by a power of two, rounded once to float32.
float scaleByte(int32_t mantissa, int32_t exponent) {
    return roundToFloat(mantissa * pow2(exponent));
}

// An oscillator's shape value v gives the rising fraction L = v + 0.5 of its
// cycle and the slopes of both halves of the triangle.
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

void expandPresets() {
    const int8_t* bytes = reinterpret_cast<const int8_t*>(songBytes(kPRST));
    for (uint32_t p = 0; p < kPresetCount; ++p)
        scaleBytes(kPresetParams, paramExponents(), bytes + p * kPresetParams, gPresetValues[p]);
}

void loadPreset(ChannelRecord& channel, uint32_t lane, uint32_t index) {
    if (index >= kPresetCount) index = 0;
    const float* r = gPresetValues[index];
    channel.presetRow[lane] = r;
    for (uint32_t j = 0; j < 3; ++j) {
        OscillatorSlot& osc = channel.oscillators[j];
        laneOf(osc.gain, lane) = r[11 + 3 * j];
        laneOf(osc.ratio, lane) = roundToFloat(pow2(r[12 + 3 * j]));
        setShape(osc.state, lane, r[13 + 3 * j]);
    }
    for (uint32_t m = 0; m < 2; ++m) {
        FilterSlot& f = channel.filters[m];
        const float* fr = r + 32 + 8 * m;
        laneOf(f.cutoff, lane) = fr[0];
        laneOf(f.resonance, lane) = fr[1];
        laneOf(f.keyTrack, lane) = fr[2];
        laneOf(f.envDepth, lane) = fr[3];
        laneOf(f.lfoDepth, lane) = fr[4];
        laneOf(f.highPassGain, lane) = fr[5];
        laneOf(f.lowPassGain, lane) = fr[6];
        laneOf(f.bandPassGain, lane) = fr[7];
    }
    laneOf(channel.lfo.increment, lane) = r[48];
    laneOf(channel.lfo.phase, lane) = 0.0f;
    setShape(channel.lfo, lane, r[50]);
    for (uint32_t k = 0; k < kLiveParams; ++k) laneOf(channel.liveParams[k], lane) = r[k];
}

void setParam(ChannelRecord& channel, uint32_t lane, uint32_t index, int32_t value) {
    // Only the first eleven preset parameters have a live copy in the record;
    // the song sends no other index, and ignoring one keeps the record intact.
    if (index >= kLiveParams) return;
    laneOf(channel.liveParams[index], lane) = scaleByte(value, paramExponents()[index]);
}
