/*
 * Builds the fixed 44-byte WAVE header, writing each field little-endian into a byte array.
 */
#include "wav_header.h"

namespace {

// Writes the low byte first, as RIFF requires.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

std::array<uint8_t, 44> wavHeader(uint32_t frames) {
    // Each frame is two 16-bit channels, so 4 bytes.
    const uint32_t dataBytes = frames * 4;
    std::array<uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                              0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,
                              'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF size counts everything after its first 8 bytes. Example: 44,100 frames give 176,400
    // data bytes and a RIFF size of 176,436.
    put32(&h[4], 36 + dataBytes);
    put32(&h[16], 16);      // fmt chunk size
    put16(&h[20], 1);       // PCM
    put16(&h[22], 2);       // channels
    put32(&h[24], 44100);   // frames per second
    put32(&h[28], 176400);  // bytes per second
    put16(&h[32], 4);       // bytes per frame
    put16(&h[34], 16);      // bits per sample
    put32(&h[40], dataBytes);
    return h;
}
