#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "player/engine.h"
#include "player/player_context.h"
#include "song/song_builder.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

// The engine started on a silent song with the standard tables.
class SilentSongEngine : public ::testing::Test {
protected:
    void SetUp() override { startEngine(tables_.view()); }

private:
    SongTables tables_ = SongBuilder().tables();
};

// The master level at which a main-mix value reaches the output unscaled:
// 2000 × 0.0005 rounds to exactly 1.
constexpr float kUnityMasterLevel = 0.0005f;

inline void setMasterLevel(float level) { gChannels[5].sendLevels[0][3] = level; }

inline int16_t rightSample(uint32_t frame) { return static_cast<int16_t>(frame >> 16); }
inline int16_t leftSample(uint32_t frame) { return static_cast<int16_t>(frame & 0xFFFF); }
