#pragma once
#include <cstdint>

#include "visual/console.h"

constexpr uint32_t kCharBufferSize = 131072;
constexpr uint32_t kBrightnessBufferSize = 131584;

extern uint8_t gCharBuffer[kCharBufferSize];
extern uint8_t gBrightnessBuffer[kBrightnessBufferSize];

// Composes one picture of the visible console window and writes it at once.
void drawScreen(Console& console);
