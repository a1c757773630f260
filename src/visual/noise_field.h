#pragma once
#include <cstdint>

// The background of a frame, drawn into the character buffer from the noise
// source, one random value per cell in cell order. F is the frame number.

// Rows 0 to middleRow - 1: a sparse field of marks, each stepping through
// "++++++--" one entry per frame at its own phase.
void drawMarkField(uint32_t width, uint32_t middleRow, uint32_t frame);

// Rows middleRow to rows - 1: bands of 'x' and '-' that scroll downward.
void drawBandField(uint32_t width, uint32_t rows, uint32_t middleRow, uint32_t frame);
