#pragma once
#include <cstdint>

#include "visual/picture.h"

// The background of a frame, drawn into the character buffer from the noise
// source (its state passed as `noise`), one random value per cell in cell order. F is the frame number.

// Rows 0 to middleRow - 1: a sparse field of marks, each stepping through
// "++++++--" one entry per frame at its own phase.
void drawMarkField(Picture& picture, uint32_t& noise, uint32_t width, uint32_t middleRow, uint32_t frame);

// Rows middleRow to rows - 1: bands of 'x' and '-' that scroll downward.
void drawBandField(Picture& picture, uint32_t& noise, uint32_t width, uint32_t rows, uint32_t middleRow, uint32_t frame);
