#pragma once
// The engine: everything one performance of a song needs, as one value.
// The player keeps a single static engine (zero memory at start, nothing
// allocated); tools and tests make as many as they like, each independent
// of the others. An engine is large (its delay lines take about a megabyte):
// make it static or on the heap, not on a thread's stack.
#include <cstdint>

#include "effects/effects.h"
#include "sequencer/sequencer.h"
#include "song/song_view.h"
#include "synth/synth.h"
#include "wide/simd_path.h"

struct WideKernels;

struct Engine {
    SongView song;
    Sequencer sequencer;
    Synth synth;
    Effects effects;
    // The vector path fillBuffer renders with, chosen by startEngine, and
    // its kernels (null: the four-wide path).
    SimdPath simdPath;
    const WideKernels* wideKernels;

    Engine() = default;
    Engine(const Engine&) = delete;  // the delay lines point into the engine itself
    Engine& operator=(const Engine&) = delete;
};

// The routing the song carries, named once: the master level is one lane's
// main send level, and the vocoder's tone comes from one channel.
inline float masterLevel(const Synth& synth) {
    return synth.channels[kMasterLevelChannel].sendLevels[kSendMain][kMasterLevelLane];
}
inline const ChannelRecord& vocoderToneSource(const Synth& synth) { return synth.channels[kVocoderToneChannel]; }

// What both the player and the offline renderer do before the first buffer,
// minus the device: clear every record of the engine, use the song, set
// flush-to-zero on this thread, build the automation table and set up the
// tracks, the synthesizer and the effects.
void startEngine(Engine& engine, const SongView& song);
// The same for an engine whose every byte is zero (the player's, in static
// memory): nothing is cleared. The megabyte of delay lines is then neither
// read nor written until the song reaches it, so it does not become
// resident memory before the song starts.
void startZeroEngine(Engine& engine, const SongView& song);

// One stereo frame: low 16 bits left, high 16 bits right.
uint32_t renderSample(Engine& engine);
// The stages of renderSample after the channels and the vocoder.
uint32_t renderMasterSection(Engine& engine);

// Renders `frames` frames into buffer, running the scheduler whenever an
// event is due, whether or not the song has ended: the player's buffer in
// which the song ends is played to its end. A caller that hands out a buffer
// in several pieces renders the pieces with this.
void renderFrames(Engine& engine, uint32_t* buffer, uint32_t frames);

// Renders byteLength / 4 frames into buffer, running the scheduler whenever
// an event is due. Returns 0 (writing nothing) once the song has ended,
// else all bits set.
uint32_t fillBuffer(Engine& engine, uint32_t* buffer, uint32_t byteLength);
