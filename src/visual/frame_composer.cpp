#include "visual/frame_composer.h"

#include "player/player_context.h"
#include "sequencer/bit_reader.h"
#include "song/song_view.h"
#include "visual/message_overlay.h"
#include "visual/noise_field.h"
#include "visual/vector_font.h"

uint8_t gCharBuffer[kCharBufferSize];
uint8_t gBrightnessBuffer[kBrightnessBufferSize];

namespace {

// The same seed every frame: each cell gets the same random values in every
// frame of a window size, and all movement comes from the frame number.
constexpr uint32_t kFrameSeed = 0x50505057;
const char kBrightnessRamp[5] = " +x#";
constexpr double kPenStart = 1000.0;
constexpr double kPenSpeed = 4.0;
constexpr uint32_t kGlyphCodeBits = 6;
constexpr uint32_t kGlyphEndCode = 63;

// Sets the frame's width, rows and cell count from the console. A window
// taller than the buffers hold is drawn as the rows that fit; a failed query,
// a window without columns or with fewer than two rows gets no picture
// (frameBytes 0), since the lower field needs a middle row to divide by.
void takeGeometry(bool known, const ConsoleGeometry& geometry) {
    gContext.consoleWidth = 0;
    gContext.consoleRows = 0;
    gContext.frameBytes = 0;
    if (!known || geometry.bufferWidth <= 0) return;
    const int64_t rows = static_cast<int64_t>(geometry.windowBottom) - geometry.windowTop + 1;
    if (rows < 2) return;
    const uint32_t width = static_cast<uint32_t>(geometry.bufferWidth);
    const int64_t rowsHeld = kCharBufferSize / width;
    const uint32_t shownRows = static_cast<uint32_t>(rows < rowsHeld ? rows : rowsHeld);
    if (shownRows < 2) return;
    gContext.consoleWidth = width;
    gContext.consoleRows = shownRows;
    gContext.frameBytes = width * shownRows - 1;
}

void drawGlyphLine(uint32_t middleRow, uint32_t frame) {
    gContext.penX = static_cast<float>(kPenStart - frame * kPenSpeed);
    gContext.penY = static_cast<float>(middleRow);
    zeroFill(gBrightnessBuffer, gContext.frameBytes);
    BitReader reader;
    startReader(reader, songBytes(kGLYC));
    for (uint32_t code = readBits(reader, kGlyphCodeBits); code != kGlyphEndCode;
         code = readBits(reader, kGlyphCodeBits)) {
        drawGlyph(code);
    }
}

// Every cell a glyph touched shows its brightness, whatever lay beneath.
void showBrightness(uint32_t cells) {
    for (uint32_t i = 0; i < cells; ++i) {
        const uint8_t b = gBrightnessBuffer[i];
        if (b != 0) gCharBuffer[i] = kBrightnessRamp[b / 64];
    }
}

}  // namespace

void drawScreen(Console& console) {
    const uint32_t savedNoise = gContext.noiseState;
    gContext.noiseState = kFrameSeed;
    ConsoleGeometry geometry{};
    takeGeometry(console.queryGeometry(geometry), geometry);
    const uint32_t frame = ++gContext.frameCount;
    if (gContext.frameBytes != 0) {
        const uint32_t width = gContext.consoleWidth;
        const uint32_t rows = gContext.consoleRows;
        const uint32_t middleRow = rows / 2;
        drawMarkField(width, middleRow, frame);
        drawBandField(width, rows, middleRow, frame);
        drawMessage(width, width * rows);
        drawGlyphLine(middleRow, frame);
        showBrightness(gContext.frameBytes);
        console.placeCursor(geometry.windowLeft, geometry.windowTop);
        console.write(reinterpret_cast<const char*>(gCharBuffer), gContext.frameBytes);
    }
    gContext.noiseState = savedNoise;
}
