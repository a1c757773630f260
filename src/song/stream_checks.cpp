#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "song/bounded_bits.h"
#include "song/image_checks.h"

namespace {


// Up to 64 stream bits from bit `at` on, the first in bit 0; zero past the end.
uint64_t bitWindow(const BoundedBits& r, uint64_t at) {
    const size_t first = at >> 3;
    const unsigned shift = at & 7;
    uint8_t bytes[9] = {};
    std::memcpy(bytes, r.data + first, std::min<size_t>(9, r.size - first));
    uint64_t low = 0;
    std::memcpy(&low, bytes, 8);  // the host is little-endian, like the stream
    return shift == 0 ? low : (low >> shift) | (static_cast<uint64_t>(bytes[8]) << (64 - shift));
}

}  // namespace

void checkKeyframeStream(const ByteSpan& stream, FaultList& faults) {
    // An entry is one 0 bit, or a 1 bit and 4 value bits; only how far the
    // entries reach matters, so runs of empty entries are skipped a window
    // of bits at a time.
    const BoundedBits r{stream.data, stream.size, 0};
    const uint64_t streamBits = static_cast<uint64_t>(stream.size) * 8;
    const uint32_t entries = kAutomationColumns * kAutomationRows;
    uint64_t bit = 0;
    uint32_t entry = 0;
    while (entry < entries) {
        const uint64_t available = std::min<uint64_t>(64, streamBits - bit);
        if (available == 0) break;
        const uint64_t window = bitWindow(r, bit);
        const uint64_t empty = std::min<uint64_t>(window ? std::countr_zero(window) : 64, available);
        const uint32_t skipped = static_cast<uint32_t>(std::min<uint64_t>(empty, entries - entry));
        bit += skipped;
        entry += skipped;
        if (entry == entries) return;
        if (empty == available) {
            if (available < 64) break;  // the stream ends on empty entries
            continue;
        }
        if (bit + 5 > streamBits) break;
        bit += 5;
        ++entry;
    }
    if (entry == entries) return;
    addFault(faults, "AKEY",
             "the keyframe stream ends in column " + std::to_string(entry / kAutomationRows) + " at position " +
                 std::to_string(entry % kAutomationRows) + "; it must hold " + std::to_string(kAutomationColumns) +
                 " x " + std::to_string(kAutomationRows) + " entries");
}

void checkMessageText(const ByteSpan& text, FaultList& faults) {
    BoundedBits r{text.data, text.size, 0};
    uint32_t code = 0;
    while (readBoundedBits(r, 7, code)) {
        if (code == kMessageEndCode) return;
    }
    addFault(faults, "MSGT", "no end code 0 inside the section");
}

void checkGlyphCodes(const ByteSpan& codes, FaultList& faults) {
    BoundedBits r{codes.data, codes.size, 0};
    uint32_t code = 0;
    for (uint32_t i = 0; readBoundedBits(r, 6, code); ++i) {
        if (code == kGlyphEndCode) return;
        if (code >= kGlyphCount) {
            addFault(faults, "GLYC",
                     "glyph code " + std::to_string(i) + " is " + std::to_string(code) +
                         ", but the glyph table has entries 0 to 47 only");
        }
    }
    addFault(faults, "GLYC", "no end code 63 inside the section");
}
