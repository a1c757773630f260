#include "visual/frame_composer.h"

#include "song/bit_reader.h"
#include "song/song_view.h"
#include "song/zero_fill.h"
#include "visual/message_overlay.h"
#include "visual/noise_field.h"
#include "visual/vector_font.h"

namespace {

// The same seed every frame: each cell gets the same random values in every
// frame of a window size, and all movement comes from the frame number.
constexpr uint32_t kFrameSeed = 0x50505057;
const char kBrightnessRamp[5] = " +x#";
constexpr double kPenStart = 1000.0;
constexpr double kPenSpeed = 4.0;

// Sets the frame's width, rows and cell count from the console. A window
// taller than the buffers hold is drawn as the rows that fit; a failed query,
// a window without columns or with fewer than two rows gets no picture
// (frameBytes 0), since the lower field needs a middle row to divide by.
void takeGeometry(Picture& picture, bool known, const ConsoleGeometry& geometry) {
    picture.consoleWidth = 0;
    picture.consoleRows = 0;
    picture.frameBytes = 0;
    if (!known || geometry.bufferWidth <= 0) return;
    const int64_t rows = static_cast<int64_t>(geometry.windowBottom) - geometry.windowTop + 1;
    if (rows < 2) return;
    const uint32_t width = static_cast<uint32_t>(geometry.bufferWidth);
    const int64_t rowsHeld = kCharBufferSize / width;
    const uint32_t shownRows = static_cast<uint32_t>(rows < rowsHeld ? rows : rowsHeld);
    if (shownRows < 2) return;
    picture.consoleWidth = width;
    picture.consoleRows = shownRows;
    picture.frameBytes = width * shownRows - 1;
}

void drawGlyphLine(Picture& picture, const SongView& song, uint32_t middleRow, uint32_t frame) {
    picture.penX = static_cast<float>(kPenStart - frame * kPenSpeed);
    picture.penY = static_cast<float>(middleRow);
    zeroFill(picture.brightnessBuffer, picture.frameBytes);
    const uint8_t* glyphTable = songBytes(song, kGLYT);
    BitReader reader;
    startReader(reader, songBytes(song, kGLYC));
    for (uint32_t code = readBits(reader, kGlyphCodeBits); code != kGlyphEndCode;
         code = readBits(reader, kGlyphCodeBits)) {
        drawGlyph(picture, glyphTable, code);
    }
}

// Every cell a glyph touched shows its brightness, whatever lay beneath.
void showBrightness(Picture& picture, uint32_t cells) {
    for (uint32_t i = 0; i < cells; ++i) {
        const uint8_t b = picture.brightnessBuffer[i];
        if (b != 0) picture.charBuffer[i] = kBrightnessRamp[b / 64];
    }
}

}  // namespace

void drawScreen(Picture& picture, Console& console, const SongView& song, NoiseSource& noise) {
    const uint32_t savedNoise = noise.state;
    noise.state = kFrameSeed;
    ConsoleGeometry geometry{};
    takeGeometry(picture, console.queryGeometry(geometry), geometry);
    const uint32_t frame = ++picture.frameCount;
    if (picture.frameBytes != 0) {
        const uint32_t width = picture.consoleWidth;
        const uint32_t rows = picture.consoleRows;
        const uint32_t middleRow = rows / 2;
        drawMarkField(picture, noise.state, width, middleRow, frame);
        drawBandField(picture, noise.state, width, rows, middleRow, frame);
        drawMessage(picture, songBytes(song, kMSGT), width, width * rows);
        drawGlyphLine(picture, song, middleRow, frame);
        showBrightness(picture, picture.frameBytes);
        console.placeCursor(geometry.windowLeft, geometry.windowTop);
        console.write(reinterpret_cast<const char*>(picture.charBuffer), picture.frameBytes);
    }
    noise.state = savedNoise;
}
