#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "song/song_builder.h"
#include "song/zero_fill.h"

// An engine of its own, started on a silent song with the standard tables.
class SilentSongEngine : public ::testing::Test {
protected:
    void SetUp() override { startEngine(engine, tables_.view()); }

    std::unique_ptr<Engine> owner_ = std::make_unique<Engine>();
    Engine& engine = *owner_;
    SendSlots& sends = engine.synth.sends;

private:
    SongTables tables_ = SongBuilder().tables();
};

// The master level at which a main-mix value reaches the output unscaled:
// 2000 × 0.0005 rounds to exactly 1.
constexpr float kUnityMasterLevel = 0.0005f;

inline void setMasterLevel(Engine& engine, float level) {
    engine.synth.channels[kMasterLevelChannel].sendLevels[kSendMain][kMasterLevelLane] = level;
}

inline int16_t rightSample(uint32_t frame) { return static_cast<int16_t>(frame >> 16); }
inline int16_t leftSample(uint32_t frame) { return static_cast<int16_t>(frame & 0xFFFF); }
