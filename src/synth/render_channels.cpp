#include "synth/synth.h"

namespace {

// A filter's cutoff in semitones follows the glided pitch, envelope 2 and the LFO.
Quad filterCutoff(const FilterSlot& f, Quad glided, Quad envelope2, Quad lfo) {
    return ((glided * f.keyTrack + envelope2 * f.envDepth) + lfo * f.lfoDepth) + f.cutoff;
}

// One filter path, its cutoff given as a frequency ratio to 440 Hz: the
// resonator runs on the oscillator mix and its three responses are weighted
// into the path's output.
void renderFilter(FilterSlot& f, Quad cutoffRatio, Quad mix) {
    const Quad angle = cutoffRatio * kBaseAngle;
    const Quad radius = binomialPower(f.resonance, angle);
    const QuadPair sc = sinCos(angle);
    f.resonator.sinCoef = sc.first * radius;
    f.resonator.cosCoef = sc.second * radius;
    const QuadPair lowBand = stepResonator(f.resonator, mix);
    const Quad high = f.resonator.diff1;
    f.output = (lowBand.first * f.lowPassGain + lowBand.second * f.bandPassGain) + high * f.highPassGain;
}

// The four lanes of one channel, panned and added into the send slots.
// With muting the muted lanes are rendered in full but add nothing.
template <bool kMuting>
void renderChannel(ChannelRecord& c, float noise, SendSlots& sends, QuadBits muted) {
    stepOscillator(c.lfo);
    c.lfo.output = stepEnvelope(c.lfoEnvelope) * c.lfo.output;
    const Quad lfo = c.lfo.output;

    for (EnvelopeState& e : c.envelopes) stepEnvelope(e);
    const Quad envelope2 = c.envelopes[2].level;

    c.pitchGlide.coefficient = c.glide * c.glide;
    const Quad glided = smooth(c.pitchGlide, c.pitch).first;

    const Quad pitch = ((envelope2 * c.envPitchDepth + lfo * c.lfoPitchDepth) + c.pitchOffset) + glided;
    // The three frequency ratios do not depend on one another: they are
    // evaluated together.
    const Quad semitones[3] = {
        pitch,
        filterCutoff(c.filters[0], glided, envelope2, lfo),
        filterCutoff(c.filters[1], glided, envelope2, lfo),
    };
    Quad ratios[3];
    semitoneRatios(semitones, ratios);
    const Quad increment = ratios[0] * kBaseIncrement;

    Quad mix = splat(0.0f);
    for (OscillatorSlot& osc : c.oscillators) {
        osc.state.increment = increment * osc.ratio;
        mix = stepOscillator(osc.state) * osc.gain + mix;
    }
    mix = noise * c.noiseLevel + mix;

    renderFilter(c.filters[0], ratios[1], mix);
    renderFilter(c.filters[1], ratios[2], mix);

    Quad voice =
        (c.filters[0].output * c.envelopes[0].level + c.filters[1].output * c.envelopes[1].level) * c.velocityGain;
    if constexpr (kMuting) voice = maskAndNot(voice, asQuad(muted));
    // A positive pan moves the lane to the left.
    const Quad right = (1.0f - c.pan) * voice;
    const Quad left = (1.0f + c.pan) * voice;
    for (uint32_t s = 0; s < kSendCount; ++s) {
        sends[s].right = right * c.sendLevels[s] + sends[s].right;
        sends[s].left = left * c.sendLevels[s] + sends[s].left;
    }
}

}  // namespace

void setUpSynthTables(Synth& synth, const SongView& song) {
    synth.paramExponents = reinterpret_cast<const int8_t*>(songBytes(song, kPEXP));
    expandPresets(synth.presets, synth.paramExponents, reinterpret_cast<const int8_t*>(songBytes(song, kPRST)));
}

void setUpSynth(Synth& synth, const SongView& song) {
    setUpSynthTables(synth, song);
    synth.noise.state = 1;
}

float startChannelStage(Synth& synth) {
    // Ten stores in place: a call to clear 160 bytes would cost more.
    for (SendSlot& slot : synth.sends) slot = SendSlot{splat(0.0f), splat(0.0f)};
    return stepNoise(synth);
}

void renderChannels(Synth& synth) {
    const float noise = startChannelStage(synth);
    if (synth.mutes.anyMuted == 0) {
        for (ChannelRecord& c : synth.channels) renderChannel<false>(c, noise, synth.sends, QuadBits{});
    } else {
        for (uint32_t k = 0; k < kChannelCount; ++k) {
            renderChannel<true>(synth.channels[k], noise, synth.sends, synth.mutes.lanes[k]);
        }
    }
}
