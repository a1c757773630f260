#pragma once
#include <cstdint>

#include "platform/platform.h"

// A four-letter code as one 32-bit word, first letter in the lowest byte.
constexpr uint32_t fourLetterCode(const char (&letters)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

constexpr uint32_t kNoEventCode = fourLetterCode("ctve");
constexpr uint32_t kNoDeviceCode = fourLetterCode("povw");
constexpr uint32_t kBufferLostCode = fourLetterCode("bylp");

// The one failure path: "error:" and the code on the console, no line
// break, exit code 0. Nothing is released; the system cleans up.
[[noreturn]] void failWithCode(Platform& platform, uint32_t code);
