#include "song/bit_reader.h"

uint32_t readBits(BitReader& reader, uint32_t n) {
    // Bytes are loaded one at a time and only when the held bits run short, so
    // at most 24 bits are held when a byte goes in at the top: n is at most 25.
    while (reader.bitsHeld < n) {
        reader.bitBuffer |= static_cast<uint32_t>(*reader.cursor) << reader.bitsHeld;
        ++reader.cursor;
        reader.bitsHeld += 8;
    }
    const uint32_t value = reader.bitBuffer & ((1u << n) - 1u);
    reader.bitBuffer >>= n;
    reader.bitsHeld -= n;
    return value;
}
