#pragma once
// fillBuffer's loop on a wide path, included by the file of each instruction
// set, so that the whole loop is compiled for that set with its kernels
// inline. Everything here is local to that file.
#include "engine/engine.h"
#include "wide/lane_banks.h"
#include "wide/send_sums.h"
#include "wide/wide_channels.h"

namespace {

// The banks of one fillBuffer call, and the records they stand for.
struct Banks {
    ChannelBank channels;
    BandBank bands;
    ReverbBank reverb;
};

// `Path` holds the per-sample kernels of one instruction set, and the set
// the kernels take as Path::Isa (lane_kernels.h):
//   begin(channels): begins the channels' sample (LFO, envelopes, glide
//     and the frequency series);
//   frame<kBeginNext>(banks, tone, effects, noise, sends, masterLevel):
//     finishes every channel lane (then the vocoder's shared values are
//     prepared from the tone channel's filter output) and runs every band
//     lane, leaving the send slots as the four-wide path does: channel 0 to
//     5, then bus A's band groups 0 to 3, then bus B's, added in that order;
//     then the master section by runMasterSection, the
//     reverberation from the bank; returns the frame. After the channels,
//     when `kBeginNext`, it begins the next sample: nothing this sample still
//     reads is written by that, and the processor runs the long chains of
//     its series while the bands and the master section of this sample go on.
template <class Isa>
[[gnu::always_inline]] inline void gatherAll(Engine& engine, Banks& banks) {
    gatherChannels(engine.synth.channels, banks.channels);
    gatherBands(engine.effects.vocoder.buses, banks.bands);
    prepareSendLevels<Isa>(banks.channels, banks.bands, engine.synth.channels[kVocoderToneChannel]);
    takeVocoderRouting(engine.effects.vocoder.shared, engine.synth.channels[kVocoderToneChannel]);
}

[[gnu::always_inline]] inline void scatterAll(const Banks& banks, Engine& engine) {
    scatterChannels(banks.channels, engine.synth.channels);
    scatterBands(banks.bands, engine.effects.vocoder.buses);
}

// The sample that does not begin the next one, out of the loop (it comes
// before the scheduler runs or the buffer ends): the loop keeps the code of
// the usual sample alone.
template <class Path>
[[gnu::noinline]] uint32_t frameAlone(Banks& banks, ChannelRecord& tone, Effects& effects, float noise,
                                      SendSlots& sends, float masterLevel) {
    return Path::template frame<false>(banks, tone, effects, noise, sends, masterLevel);
}

template <class Path>
void renderFramesOn(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&)) {
    Synth& synth = engine.synth;
    ChannelRecord& toneChannel = synth.channels[kVocoderToneChannel];
    Clock& clock = engine.sequencer.clock;
    Banks banks;
    banks.channels.seriesValid = false;
    banks.channels.seriesPlanned = false;
    gatherAll<typename Path::Isa>(engine, banks);
    gatherReverb(engine.effects.reverb, banks.reverb);
    bool begun = false;  // this sample of the channels was begun with the one before
    for (uint32_t i = 0; i < frames; ++i) {
        // The scheduler's events read and write the records.
        if (clock.samplesToNextEvent == 0) {
            scatterAll(banks, engine);
            runScheduler(engine);
            gatherAll<typename Path::Isa>(engine, banks);
        }
        if (!begun) Path::begin(banks.channels);
        // The next sample is begun with this one unless the scheduler runs
        // before it, or it belongs to the next buffer (the records must then
        // hold this sample's state).
        begun = clock.samplesToNextEvent > 1 && i + 1 < frames;
        // The kernels write every send slot: no need to clear them.
        const float noise = stepNoise(synth);
        buffer[i] = begun ? Path::template frame<true>(banks, toneChannel, engine.effects, noise, synth.sends,
                                                       masterLevel(synth))
                          : frameAlone<Path>(banks, toneChannel, engine.effects, noise, synth.sends, masterLevel(synth));
        --clock.samplesToNextEvent;
    }
    scatterAll(banks, engine);
    scatterReverb(banks.reverb, engine.effects.reverb);
}

}  // namespace
