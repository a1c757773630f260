#pragma once
// Reads a packed stream the way the player's bit reader does (least
// significant bit first, a byte loaded only when one of its bits is needed),
// but knows where the stream's bytes end and refuses to read past them.
#include <cstddef>
#include <cstdint>

struct BoundedBits {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t bit = 0;  // bits read so far
};

// Reads n bits (0 to 25) into value; false, with nothing read, when the
// bytes holding them are not all inside the stream.
inline bool readBoundedBits(BoundedBits& r, uint32_t n, uint32_t& value) {
    if (r.bit + n > static_cast<uint64_t>(r.size) * 8) return false;
    value = 0;
    for (uint32_t i = 0; i < n; ++i, ++r.bit) {
        value |= static_cast<uint32_t>((r.data[r.bit >> 3] >> (r.bit & 7)) & 1u) << i;
    }
    return true;
}
