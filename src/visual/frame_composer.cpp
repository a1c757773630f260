#include "visual/frame_composer.h"

uint8_t gCharBuffer[kCharBufferSize];
uint8_t gBrightnessBuffer[kBrightnessBufferSize];

void drawScreen(Console&) {}
