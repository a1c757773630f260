#pragma once
// The synthesizer part of the engine: six channels of four lanes, the
// expanded presets, the send slots the channels mix into and the noise source.
#include <cstdint>

#include "song/song_view.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

// The shift register every noise sample comes from, and this sample's value.
// The picture borrows it for a frame and gives it back as it was.
struct NoiseSource {
    uint32_t state;
    float sample;
};

struct Synth {
    ChannelRecord channels[kChannelCount];
    SendSlots sends;
    // Sources whose sends are left out (all clear in the player).
    SendMutes mutes;
    NoiseSource noise;
    const int8_t* paramExponents;  // the song's, for live parameter values
    PresetValues presets;
};

// Expands the song's presets and seeds the noise source. The channels and
// send slots must be zero (as the engine's are at start).
void setUpSynth(Synth& synth, const SongView& song);
// The part of it that comes from the song: the presets and the exponents.
void setUpSynthTables(Synth& synth, const SongView& song);

// One sample of every channel: the send slots are cleared, the noise source
// steps once and every lane is added into the slots.
void renderChannels(Synth& synth);
// The start of renderChannels: clears the send slots, steps the noise source
// and returns this sample's noise.
float startChannelStage(Synth& synth);
// The noise source's step alone, for a render that writes every send slot.
inline float stepNoise(Synth& synth) {
    // The noise state stays below 2^31, so the sample lies in [-0.5, 0.5).
    const float noise = static_cast<float>(static_cast<double>(nextRandom(synth.noise.state)) * 0x1p-31 - 0.5);
    synth.noise.sample = noise;
    return noise;
}

// The sink through which the sequencer's note tracks play the channels.
struct SynthEvents {
    Synth& synth;

    void noteOn(uint32_t channel, uint32_t lane, uint32_t note, uint32_t velocity) {
        ::noteOn(synth.channels[channel], lane, note, velocity);
    }
    void noteOff(uint32_t channel, uint32_t lane) { ::noteOff(synth.channels[channel], lane); }
    void setParam(uint32_t channel, uint32_t lane, uint32_t index, int32_t value) {
        ::setParam(synth.channels[channel], lane, index, value, synth.paramExponents);
    }
    void loadPreset(uint32_t channel, uint32_t lane, uint32_t index) {
        ::loadPreset(synth.channels[channel], lane, index, synth.presets);
    }
};
