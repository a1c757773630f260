#pragma once
#include <cstdint>

// Least-significant-bit-first reader of every packed stream of the song.
struct BitReader {
    const uint8_t* cursor;
    uint32_t bitsHeld;
    uint32_t bitBuffer;
};

// Reads n bits (0 to 25), loading bytes only as they are needed.
uint32_t readBits(BitReader& reader, uint32_t n);

inline void startReader(BitReader& reader, const uint8_t* stream) {
    reader.cursor = stream;
    reader.bitsHeld = 0;
    reader.bitBuffer = 0;
}
