/*
 * Clears a byte range with a plain loop over its length.
 */
#include "song/zero_fill.h"

void zeroFill(void* start, uint32_t length) {
    uint8_t* p = static_cast<uint8_t*>(start);
    for (uint32_t i = 0; i < length; ++i) p[i] = 0;
}
