#include <string>

#include "song/bounded_bits.h"
#include "song/image_checks.h"

namespace {

constexpr uint32_t kAutomationColumns = 16;
constexpr uint32_t kMessageEnd = 0;
constexpr uint32_t kGlyphEnd = 63;
constexpr uint32_t kGlyphCount = 48;

}  // namespace

void checkKeyframeStream(const ByteSpan& stream, FaultList& faults) {
    BoundedBits r{stream.data, stream.size, 0};
    for (uint32_t column = 0; column < kAutomationColumns; ++column) {
        for (uint32_t position = 0; position < kAutomationRows; ++position) {
            uint32_t marked = 0, value = 0;
            if (!readBoundedBits(r, 1, marked) || (marked && !readBoundedBits(r, 4, value))) {
                addFault(faults, "AKEY",
                         "the keyframe stream ends in column " + std::to_string(column) + " at position " +
                             std::to_string(position) + "; it must hold 16 x 1879 entries");
                return;
            }
        }
    }
}

void checkMessageText(const ByteSpan& text, FaultList& faults) {
    BoundedBits r{text.data, text.size, 0};
    uint32_t code = 0;
    while (readBoundedBits(r, 7, code)) {
        if (code == kMessageEnd) return;
    }
    addFault(faults, "MSGT", "no end code 0 inside the section");
}

void checkGlyphCodes(const ByteSpan& codes, FaultList& faults) {
    BoundedBits r{codes.data, codes.size, 0};
    uint32_t code = 0;
    for (uint32_t i = 0; readBoundedBits(r, 6, code); ++i) {
        if (code == kGlyphEnd) return;
        if (code >= kGlyphCount) {
            addFault(faults, "GLYC",
                     "glyph code " + std::to_string(i) + " is " + std::to_string(code) +
                         ", but the glyph table has entries 0 to 47 only");
        }
    }
    addFault(faults, "GLYC", "no end code 63 inside the section");
}
