#pragma once
#include <array>
#include <cstdint>

// The 44-byte RIFF/WAVE header of 16-bit stereo PCM at 44,100 Hz holding
// `frames` frames of 4 bytes.
std::array<uint8_t, 44> wavHeader(uint32_t frames);

// The most frames one WAVE file can hold: its sizes are 32-bit.
constexpr uint64_t kMaxWavFrames = (0xFFFFFFFFull - 36) / 4;
