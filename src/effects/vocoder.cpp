#include "effects/vocoder.h"

#include <cstring>

#include "player/player_context.h"
#include "song/song_view.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

VocoderShared gVocoderShared;
VocoderBus gVocoderBusA;
VocoderBus gVocoderBusB;

namespace {

constexpr uint32_t kSettingCount = 22;
static_assert(sizeof(VocoderSettings) == kSettingCount * sizeof(float));

// One bus: 16 bands in four groups, each band a tone and a noise resonator
// whose sum is normalised by its smoothed power and scaled by the band gain.
template <bool kMuting>
void renderBus(VocoderBus& bus, int j) {
    const VocoderShared& shared = gVocoderShared;
    const Quad tone = splat(shared.toneExcitation[j]);
    const Quad noise = splat(gContext.noiseSample);
    const Quad rightPan = 1.0f - splat(shared.pan[j]);
    const Quad leftPan = 1.0f + splat(shared.pan[j]);
    for (BandGroup& group : bus.groups) {
        const QuadPair toned = stepResonator(group.toneResonator, tone);
        const Quad weighted = toned.first * group.toneWeightReal + toned.second * group.toneWeightImag;
        const Quad band = stepResonator(group.noiseResonator, noise).second + weighted;
        const Quad power = smooth(group.powerSmoother, band * band).first;
        group.gain = group.gain + group.gainSlope;
        // A band that has never been excited has no power to divide by; it
        // stays silent instead of filling every later stage with NaN.
        const Quad excited = asQuad(power > 0.0f);
        Quad out = maskAnd((group.gain / _mm_sqrt_ps(power)) * band, excited);
        // A muted bus goes on resonating; only its sends are left out.
        if constexpr (kMuting) out = maskAndNot(out, asQuad(QuadBits{} + static_cast<int32_t>(gSendMutes.buses[j])));
        const Quad right = rightPan * out;
        const Quad left = leftPan * out;
        for (int i = 0; i < 5; ++i) {
            const Quad level = splat(shared.sendLevels[i][j]);
            gSendSlots[i].right += right * level;
            gSendSlots[i].left += left * level;
        }
    }
}

}  // namespace

VocoderSettings expandVocoderSettings(const int8_t* mantissas) {
    float values[kSettingCount];
    scaleBytes(kSettingCount, reinterpret_cast<const int8_t*>(songBytes(kVEXP)), mantissas, values);
    VocoderSettings settings;
    std::memcpy(&settings, values, sizeof settings);
    return settings;
}

void bandAngles(const VocoderSettings& settings, float angles[16]) {
    float angle = settings.baseAngle;
    for (int b = 0; b < 16; ++b) {
        angles[b] = angle;
        angle = angle * settings.angleRatio;
    }
}

void setUpVocoderBus(const int8_t* mantissas, VocoderBus& bus) {
    const VocoderSettings settings = expandVocoderSettings(mantissas);
    float centres[16];
    bandAngles(settings, centres);
    for (int g = 0; g < 4; ++g) {
        BandGroup& group = bus.groups[g];
        zeroFill(&group, sizeof group);
        Quad angles;
        Quad damping;
        for (int k = 0; k < 4; ++k) {
            const int b = 4 * g + k;
            angles[k] = centres[b];
            group.toneWeightReal[k] = b == 0 ? settings.bandWeights[0] : 0.0f;
            group.toneWeightImag[k] = b == 0 ? 0.0f : settings.bandWeights[b];
            damping[k] = b == 0 ? settings.lowBandDamping : settings.bandDamping;
            group.powerSmoother.coefficient[k] = settings.powerCoefficient;
        }
        const Quad toneRadius = binomialPower(damping, angles);
        const Quad noiseRadius = binomialPower(splat(settings.noiseDamping), angles);
        const QuadPair sc = sinCos(angles);
        group.toneResonator.sinCoef = toneRadius * sc.first;
        group.toneResonator.cosCoef = toneRadius * sc.second;
        group.noiseResonator.sinCoef = noiseRadius * sc.first;
        group.noiseResonator.cosCoef = noiseRadius * sc.second;
    }
}

void renderVocoder() {
    VocoderShared& shared = gVocoderShared;
    const ChannelRecord& channel = gChannels[0];
    shared.toneLevel = quadMax(splat(0.0f), quadMin(splat(1.0f), shared.toneLevel + shared.toneLevelSlope));
    shared.toneExcitation = (channel.filters[0].resonator.real2 * channel.velocityGain) * shared.toneLevel;
    shared.pan = channel.pan;
    for (int i = 0; i < 5; ++i) shared.sendLevels[i] = channel.sendLevels[i];
    if (gSendMutes.anyMuted == 0) {
        renderBus<false>(gVocoderBusA, 0);
        renderBus<false>(gVocoderBusB, 1);
    } else {
        renderBus<true>(gVocoderBusA, 0);
        renderBus<true>(gVocoderBusB, 1);
    }
}
