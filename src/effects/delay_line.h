#pragma once
#include <cstdint>

#include "synth/quad.h"

// A ring of Quad rows, traversed downwards; every offset is reduced with byteMask.
struct DelayLine {
    uint8_t* base;
    uint32_t byteMask;
    uint32_t writeOffset;
};

void writeDelayRow(DelayLine& line, Quad row);
Quad readDelayTaps(const DelayLine& line, Quad delays);
