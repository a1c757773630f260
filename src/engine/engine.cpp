#include "engine/engine.h"

#include "effects/master_section.h"
#include "song/zero_fill.h"
#include "synth/flush_to_zero.h"
#include "wide/wide_frames.h"

namespace {

// One scheduler run: the note tracks play the channels, and the automation
// ticks hand their targets to the vocoder buses.
void runScheduler(Engine& engine) {
    SynthEvents events{engine.synth};
    advanceTracks(engine.sequencer, events);
    for (uint32_t bus = 0; bus < kAutomationTrackCount; ++bus) {
        takeBusTargets(engine.effects.vocoder, bus, engine.sequencer.busTargets[bus]);
    }
}

}  // namespace

void startEngine(Engine& engine, const SongView& song) {
    // A tool or test may play several songs on one engine, or start one in
    // memory that held something else.
    zeroFill(&engine, sizeof engine);
    startZeroEngine(engine, song);
}

void startZeroEngine(Engine& engine, const SongView& song) {
    engine.song = song;
    enableFlushToZero();
    buildZeroAutomationTable(engine.sequencer.table, song);
    setUpTracks(engine.sequencer, song);
    setUpSynth(engine.synth, song);
    setUpEffects(engine.effects, song);
    selectRenderPath(engine);
}

// The order of one sample: the channels fill the send slots, the vocoder
// adds its buses, the slots are folded to R, L, R, L, then chorus, echo and
// reverberation feed one another through the slots, and the main slot is
// scaled by the master level into the frame. Inline into the sample loop.
[[gnu::always_inline]] inline uint32_t sampleInOrder(Engine& engine) {
    Synth& synth = engine.synth;
    renderChannels(synth);
    renderVocoder(engine.effects.vocoder, vocoderToneSource(synth), synth.noise.sample, synth.mutes, synth.sends);
    return renderMasterSection(engine);
}

uint32_t renderMasterSection(Engine& engine) {
    Synth& synth = engine.synth;
    Effects& effects = engine.effects;
    SendSlots& sends = synth.sends;
    foldSends(sends);
    return runMasterSection(CalledMasterStages{effects}, sends, masterLevel(synth));
}

uint32_t renderSample(Engine& engine) { return sampleInOrder(engine); }

void renderFrames(Engine& engine, uint32_t* buffer, uint32_t frames) {
    if (renderFramesWide(engine, buffer, frames, runScheduler)) return;
    Clock& clock = engine.sequencer.clock;
    for (uint32_t i = 0; i < frames; ++i) {
        if (clock.samplesToNextEvent == 0) runScheduler(engine);
        buffer[i] = sampleInOrder(engine);
        --clock.samplesToNextEvent;
    }
}

uint32_t fillBuffer(Engine& engine, uint32_t* buffer, uint32_t byteLength) {
    if (engine.sequencer.clock.songEnded != 0) return 0;
    renderFrames(engine, buffer, byteLength / 4);
    return 0xFFFFFFFFu;
}
