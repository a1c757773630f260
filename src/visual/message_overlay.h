#pragma once
#include <cstdint>

#include "visual/picture.h"

// Lays the song's packed message over the first `cells` cells of the
// character buffer: the first line from the top-left corner, every later
// line from column 4 of the next row. A line longer than the row runs on
// into the next one; what runs past the last cell is not written.
void drawMessage(Picture& picture, const uint8_t* message, uint32_t width, uint32_t cells);
