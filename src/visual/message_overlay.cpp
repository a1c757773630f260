#include "visual/message_overlay.h"

#include "song/bit_reader.h"
#include "song/format.h"

namespace {

constexpr uint64_t kLaterLineColumn = 4;

}  // namespace

void drawMessage(Picture& picture, const uint8_t* message, uint32_t width, uint32_t cells) {
    BitReader reader;
    startReader(reader, message);
    // 64-bit positions: a long message in a small window moves far past the
    // last cell without wrapping back into the picture.
    uint64_t rowStart = 0;
    uint64_t column = 0;
    for (uint32_t code = readBits(reader, kMessageCodeBits); code != kMessageEndCode;
         code = readBits(reader, kMessageCodeBits)) {
        if (code == kMessageLineBreak) {
            rowStart += width;
            column = kLaterLineColumn;
            continue;
        }
        const uint64_t cell = rowStart + column;
        if (cell < cells) picture.charBuffer[cell] = static_cast<uint8_t>(code);
        ++column;
    }
}
