/*
 * Sets up and renders the vocoder's two buses of sixteen resonant bands each. setUpVocoder clears
 * the whole vocoder and builds each bus from its own settings section, both read with the song's
 * shared exponent table. takeBusTargets, on a scheduler run with fresh targets, sets each group's
 * gain slope and the bus's tone level slope. renderVocoder then, each sample, steps the shared
 * tone excitation and routing once and lets each bus add its bands into the send slots. The gains
 * move by their slopes on every sample until the next targets are taken.
 */
#include "effects/vocoder.h"

#include <cstring>

#include "song/zero_fill.h"

namespace {

// The settings are filled by copying a flat float array over the struct, so the struct must be
// exactly kVocoderSettings floats with no padding.
static_assert(sizeof(VocoderSettings) == kVocoderSettings * sizeof(float));

// One bus: 16 bands in four groups, each band a tone and a noise resonator
// whose sum is normalised by its smoothed power and scaled by the band gain.
template <bool kMuting>
void renderBus(VocoderBus& bus, const VocoderShared& shared, int j, float noiseSample, SendSlots& sends,
               uint32_t muted) {
    // Lane j of each shared quad belongs to bus j (0 bus A, 1 bus B). It is spread over all four
    // bands of the group.
    const Quad tone = splat(shared.toneExcitation[j]);
    const Quad noise = splat(noiseSample);
    // A pan p weights the right side by 1 - p and the left by 1 + p: p = 0 gives both sides the
    // band at full level, p = 1 gives the left twice the level and the right nothing.
    const Quad rightPan = 1.0f - splat(shared.pan[j]);
    const Quad leftPan = 1.0f + splat(shared.pan[j]);
    for (BandGroup& group : bus.groups) {
        const QuadPair toned = stepResonator(group.toneResonator, tone);
        // setUpVocoderBus gives band 0 only a real weight and every other band only an imaginary
        // one, so each band takes one part of the tone resonator's output.
        const Quad weighted = toned.first * group.toneWeightReal + toned.second * group.toneWeightImag;
        const Quad band = stepResonator(group.noiseResonator, noise).second + weighted;
        const Quad power = smooth(group.powerSmoother, band * band).first;
        // The gain ramps by the slope takeBusTargets set, once per sample.
        group.gain = group.gain + group.gainSlope;
        // A band that has never been excited has no power to divide by; it
        // stays silent instead of filling every later stage with NaN.
        const Quad excited = asQuad(power > 0.0f);
        // Dividing by the square root of the smoothed power brings each band to the level of its
        // gain, whatever the strength of its excitation.
        Quad out = maskAnd((group.gain / _mm_sqrt_ps(power)) * band, excited);
        // A muted bus goes on resonating; only its sends are left out.
        if constexpr (kMuting) out = maskAndNot(out, asQuad(QuadBits{} + static_cast<int32_t>(muted)));
        const Quad right = rightPan * out;
        const Quad left = leftPan * out;
        // Each send takes both sides scaled by the tone channel's level for that send in this
        // bus's lane.
        for (uint32_t i = 0; i < kSendCount; ++i) {
            const Quad level = splat(shared.sendLevels[i][j]);
            sends[i].right += right * level;
            sends[i].left += left * level;
        }
    }
}

}  // namespace

// Each value comes from its mantissa byte and the exponent table through scaleBytes. It is then
// copied bytewise into the struct rather than reading the float array through the struct's type.
VocoderSettings expandVocoderSettings(const int8_t* exponents, const int8_t* mantissas) {
    float values[kVocoderSettings];
    scaleBytes(kVocoderSettings, exponents, mantissas, values);
    VocoderSettings settings;
    std::memcpy(&settings, values, sizeof settings);
    return settings;
}

// Each angle is the previous one times the ratio, rounded at every step. With base 0.1 and ratio
// 1.25 the series is 0.1, 0.125, 0.15625, and so on.
void bandAngles(const VocoderSettings& settings, float angles[16]) {
    float angle = settings.baseAngle;
    for (int b = 0; b < 16; ++b) {
        angles[b] = angle;
        angle = angle * settings.angleRatio;
    }
}

void setUpVocoderBus(const int8_t* exponents, const int8_t* mantissas, VocoderBus& bus) {
    const VocoderSettings settings = expandVocoderSettings(exponents, mantissas);
    float centres[16];
    bandAngles(settings, centres);
    for (int g = 0; g < 4; ++g) {
        BandGroup& group = bus.groups[g];
        // Clearing the group leaves resonators, smoother, gain and slope at zero, so the bus is
        // silent until takeBusTargets gives it a slope.
        zeroFill(&group, sizeof group);
        Quad angles;
        Quad damping;
        for (int k = 0; k < 4; ++k) {
            // Band b = 4g + k; for example group 1, lane 2 is band 6.
            const int b = 4 * g + k;
            angles[k] = centres[b];
            group.toneWeightReal[k] = b == 0 ? settings.bandWeights[0] : 0.0f;
            group.toneWeightImag[k] = b == 0 ? 0.0f : settings.bandWeights[b];
            // Band 0 alone uses lowBandDamping; the others share bandDamping.
            damping[k] = b == 0 ? settings.lowBandDamping : settings.bandDamping;
            group.powerSmoother.coefficient[k] = settings.powerCoefficient;
        }
        // Tone and noise resonators share the centre angles but differ in radius through their
        // damping. Each coefficient is a radius times the sine or cosine of the angle.
        const Quad toneRadius = binomialPower(damping, angles);
        const Quad noiseRadius = binomialPower(splat(settings.noiseDamping), angles);
        const QuadPair sc = sinCos(angles);
        group.toneResonator.sinCoef = toneRadius * sc.first;
        group.toneResonator.cosCoef = toneRadius * sc.second;
        group.noiseResonator.sinCoef = noiseRadius * sc.first;
        group.noiseResonator.cosCoef = noiseRadius * sc.second;
    }
}

// Clearing the vocoder also leaves each tone level and its slope at zero, so neither bus gets tone
// excitation until a gate sets a slope. Both buses use the kVEXP exponent table.
void setUpVocoder(Vocoder& vocoder, const SongView& song) {
    zeroFill(&vocoder, sizeof vocoder);
    const int8_t* exponents = reinterpret_cast<const int8_t*>(songBytes(song, kVEXP));
    setUpVocoderBus(exponents, reinterpret_cast<const int8_t*>(songBytes(song, kVOCA)), vocoder.buses[0]);
    setUpVocoderBus(exponents, reinterpret_cast<const int8_t*>(songBytes(song, kVOCB)), vocoder.buses[1]);
}

void takeBusTargets(Vocoder& vocoder, uint32_t bus, BusTargets& targets) {
    // Clearing fresh makes each tick's targets taken once. Without new targets the old slopes
    // stay, so the gains go on moving at the same rate.
    if (targets.fresh == 0) return;
    targets.fresh = 0;
    // The gate is written into this bus's own lane of toneLevelSlope. stepVocoderTone adds it
    // every sample and clamps the level to 0..1.
    reinterpret_cast<float*>(&vocoder.shared.toneLevelSlope)[bus] = targets.gate;
    // Each gain reaches the row's value one tick later, when the next tick
    // sets the next slope.
    const Quad perSample = splat(1.0f / static_cast<float>(kAutomationTick));
    for (uint32_t g = 0; g < 4; ++g) {
        BandGroup& group = vocoder.buses[bus].groups[g];
        // With a gain of 0.2, a target of 0.6 and a tick of 100 samples, the slope is 0.004, so
        // the gain reaches 0.6 after 100 samples.
        group.gainSlope = (targets.gains[g] - group.gain) * perSample;
    }
}

void prepareVocoder(VocoderShared& shared, const ChannelRecord& toneChannel) {
    stepVocoderTone(shared, toneChannel.filters[0].resonator.real2, toneChannel.velocityGain);
    takeVocoderRouting(shared, toneChannel);
}

void renderVocoder(Vocoder& vocoder, const ChannelRecord& toneChannel, float noise, const SendMutes& mutes,
                   SendSlots& sends) {
    const VocoderShared& shared = vocoder.shared;
    // This runs once, before both buses, because both read the same shared values.
    prepareVocoder(vocoder.shared, toneChannel);
    // With no bus muted, the instance without the mute mask is used.
    if (mutes.anyMuted == 0) {
        renderBus<false>(vocoder.buses[0], shared, 0, noise, sends, 0);
        renderBus<false>(vocoder.buses[1], shared, 1, noise, sends, 0);
    } else {
        renderBus<true>(vocoder.buses[0], shared, 0, noise, sends, mutes.buses[0]);
        renderBus<true>(vocoder.buses[1], shared, 1, noise, sends, mutes.buses[1]);
    }
}
