#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "song/song_view.h"
#include "song/zero_fill.h"
#include "visual/picture.h"

// A picture of its own for each test, and the song its glyphs come from.
class PictureTest : public testing::Test {
protected:
    // A cleared brightness buffer under a window of columns x rows, with the
    // glyph pen at (penX, penY): what the rasteriser finds inside a frame.
    void openBrightnessWindow(uint32_t columns, uint32_t rows, float penX, float penY) {
        zeroFill(picture.brightnessBuffer, kBrightnessBufferSize);
        picture.consoleWidth = columns;
        picture.consoleRows = rows;
        picture.penX = penX;
        picture.penY = penY;
    }

    const uint8_t* glyphTable() const { return songBytes(song_, kGLYT); }

    std::unique_ptr<Picture> owner_ = std::make_unique<Picture>();
    Picture& picture = *owner_;
    SongView song_{};
};
