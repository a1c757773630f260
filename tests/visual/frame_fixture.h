#pragma once
// Shared set-up of the picture tests: a song to draw from, a frame drawn into
// a capture console, and the noise sequence worked out independently.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brightness_window.h"
#include "song/song_builder.h"
#include "visual/capture_console.h"
#include "visual/frame_composer.h"

// The frame seed and the shift register, written out here so that the tests
// state what the picture must show rather than what the code happens to do.
constexpr uint32_t kTestFrameSeed = 0x50505057;

inline std::vector<uint32_t> noiseAfterSeed(uint32_t count) {
    std::vector<uint32_t> values;
    uint32_t s = kTestFrameSeed;
    for (uint32_t i = 0; i < count; ++i) {
        for (int step = 0; step < 8; ++step) {
            const uint32_t b = (s ^ (s >> 3)) & 1u;
            s = (s >> 1) + (b << 30);
        }
        values.push_back(s);
    }
    return values;
}

class FrameTest : public PictureTest {
protected:
    void SetUp() override { use(SongBuilder()); }

    // Draws from this song until the next call; the tables stay alive here.
    void use(const SongBuilder& builder) {
        tables_ = builder.tables();
        song_ = tables_.view();
    }

    // The next frame into the console, with the test's noise source.
    void draw(Console& console) { drawScreen(picture, console, song_, noise); }

    // Frame number `frame` (the first is 1) of a window `columns` x `rows`.
    CaptureConsole drawFrame(int32_t columns, int32_t rows, uint32_t frame) {
        CaptureConsole console(columns, rows);
        picture.frameCount = frame - 1;
        draw(console);
        return console;
    }

    NoiseSource noise{};

private:
    SongTables tables_;
};
