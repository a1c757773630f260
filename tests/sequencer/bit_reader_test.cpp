/*
 * Checks the bit reader against a table of byte streams, each with a chain of reads whose value,
 * cursor offset and held bit count are compared after every call. The cases show bits taken from
 * the low end of each byte first, a byte loaded only when the held bits fall short, and a restart
 * dropping whatever was held.
 */
#include <gtest/gtest.h>

#include <vector>

#include "song/bit_reader.h"

namespace {

// One readBits call of the given width and the reader state it must leave; bitsHeld counts loaded
// bits not yet returned.
struct Read {
    uint32_t bits;
    uint32_t value;
    uint32_t bytesLoaded;  // after this read, counted from the stream start
    uint32_t bitsHeld;
};

struct ReaderCase {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<Read> reads;
};

// In the straddling case the 4 held bits of 0x21 (value 2) become the low half and the low nibble
// of 0x43 (value 3) the high half, giving 0x32.
const ReaderCase kReaderCases[] = {
    {"zero width loads nothing", {0xFF}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    {"6 then 10 bits from two full bytes", {0xFF, 0xFF}, {{6, 63, 1, 2}, {10, 1023, 2, 0}}},
    {"one bit", {0x01}, {{1, 1, 1, 7}}},
    {"nibbles low first", {0xA5}, {{4, 5, 1, 4}, {4, 10, 1, 0}}},
    {"held bits serve without a load", {0xC0, 0x01}, {{6, 0, 1, 2}, {2, 3, 1, 0}, {1, 1, 2, 7}}},
    {"straddling joins high bits below low bits", {0x21, 0x43}, {{4, 1, 1, 4}, {8, 0x32, 2, 4}}},
    {"zero width between reads keeps the held bits", {0x21, 0x43}, {{4, 1, 1, 4}, {0, 0, 1, 4}, {8, 0x32, 2, 4}}},
    {"25 bits from one held bit",
     {0x80, 0xFF, 0xFF, 0xFF, 0x01},
     {{7, 0, 1, 1}, {25, 0x1FFFFFF, 4, 0}, {8, 1, 5, 0}}},
    {"25 bits from a fresh reader hold 24 when the last byte goes in",
     {0x78, 0x56, 0x34, 0x12},
     {{25, 0x0345678, 4, 7}, {7, 0x09, 4, 0}}},
};

}  // namespace

TEST(BitReader, ReadsLeastSignificantBitFirstAndLoadsOnlyWhatItNeeds) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        BitReader reader;
        startReader(reader, c.stream.data());
        for (size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(i);
            const Read& r = c.reads[i];
            EXPECT_EQ(readBits(reader, r.bits), r.value);
            EXPECT_EQ(reader.cursor - c.stream.data(), static_cast<ptrdiff_t>(r.bytesLoaded));
            EXPECT_EQ(reader.bitsHeld, r.bitsHeld);
        }
    }
}

TEST(BitReader, RestartDiscardsHeldBits) {
    const uint8_t stream[] = {0xFF, 0x00};
    BitReader reader;
    startReader(reader, stream);
    readBits(reader, 3);
    // The 5 set bits of 0xFF still held must not leak into this read of the zero byte.
    startReader(reader, stream + 1);
    EXPECT_EQ(readBits(reader, 5), 0u);
}
