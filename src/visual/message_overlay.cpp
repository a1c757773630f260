#include "visual/message_overlay.h"

#include "sequencer/bit_reader.h"
#include "song/song_view.h"
#include "visual/frame_composer.h"

namespace {

constexpr uint32_t kCodeBits = 7;
constexpr uint32_t kEndCode = 0;
constexpr uint32_t kLineBreak = 10;
constexpr uint64_t kLaterLineColumn = 4;

}  // namespace

void drawMessage(uint32_t width, uint32_t cells) {
    BitReader reader;
    startReader(reader, songBytes(kMSGT));
    // 64-bit positions: a long message in a small window moves far past the
    // last cell without wrapping back into the picture.
    uint64_t rowStart = 0;
    uint64_t column = 0;
    for (uint32_t code = readBits(reader, kCodeBits); code != kEndCode;
         code = readBits(reader, kCodeBits)) {
        if (code == kLineBreak) {
            rowStart += width;
            column = kLaterLineColumn;
            continue;
        }
        const uint64_t cell = rowStart + column;
        if (cell < cells) gCharBuffer[cell] = static_cast<uint8_t>(code);
        ++column;
    }
}
