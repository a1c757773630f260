#pragma once
// A clean synthesizer on a small song: the song's presets expanded, every
// channel, send slot and the noise source as they are at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <memory>

#include "song/song_builder.h"
#include "synth/flush_to_zero.h"
#include "synth/synth.h"

// A bright test instrument: every oscillator, both filters with all three
// responses, envelope and LFO modulation, a little noise.
inline const std::vector<int8_t> kPresetBright = {
    -20, 16, 8, 10, 12, 6, 0, 1, 4, 60, 10,        // live parameters
    64, 0, 64, 40, -32, 0, 30, 127, 100,           // oscillators
    -24, -40, 64, -36, -20, -48, 96, -40, -28, -44, 32, -44,  // envelopes
    12, -48, 64, 12, 2, 20, 100, 40,               // filter 0
    30, -20, 32, -6, 0, 0, 50, 90,                 // filter 1
    100, -40, 40};                                 // LFO

// A plain instrument: one symmetric triangle at the played pitch, a resonant
// filter at 440 Hz whatever the note, no modulation, fast envelopes.
inline const std::vector<int8_t> kPresetPlain = {
    0, 16, 0, 0, 0, 0, 0, 0, 0, 127, 0,
    127, 0, 0, 0, 0, 0, 0, 0, 0,
    0, -64, 127, 0, 0, -64, 127, 0, -64, -64, 0, -64,
    0, -64, 0, 0, 0, 0, 127, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0};

constexpr uint32_t kBrightPreset = 2;
constexpr uint32_t kPlainPreset = 3;

class SynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorded values hold only with flush-to-zero, as the test main sets it.
        ASSERT_EQ(_mm_getcsr() & 0x8800u, 0x8800u);
        SongBuilder builder;
        builder.setPreset(kBrightPreset, kPresetBright);
        builder.setPreset(kPlainPreset, kPresetPlain);
        tables_ = builder.tables();
        setUpSynth(synth, tables_.view());
    }

    // The lane operations on this synthesizer's presets and exponents.
    void loadPreset(ChannelRecord& c, uint32_t lane, uint32_t index) { ::loadPreset(c, lane, index, synth.presets); }
    void setParam(ChannelRecord& c, uint32_t lane, uint32_t index, int32_t value) {
        ::setParam(c, lane, index, value, synth.paramExponents);
    }

    // Every Quad of a channel record, element `lane` of each.
    static std::vector<float> laneValues(ChannelRecord& c, uint32_t lane) {
        const size_t first = offsetof(ChannelRecord, pitch) / sizeof(Quad);
        Quad* quads = reinterpret_cast<Quad*>(&c);
        std::vector<float> values;
        for (size_t i = first; i < sizeof(ChannelRecord) / sizeof(Quad); ++i) values.push_back(laneOf(quads[i], lane));
        return values;
    }

    static std::vector<uint8_t> recordBytes(const ChannelRecord& c) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
        return std::vector<uint8_t>(p, p + sizeof c);
    }

    void render(uint32_t samples) {
        for (uint32_t i = 0; i < samples; ++i) renderChannels(synth);
    }

    std::unique_ptr<Synth> owner_ = std::make_unique<Synth>();
    Synth& synth = *owner_;

private:
    SongTables tables_;
};
