#pragma once
// What a musician turns on the live instrument: the master level, which
// instrument the live parameters act on, whether the vocoder carrier lanes
// are given to all instruments, and the eleven live parameters under their
// names in the song language. Ranges are those of the standard parameter
// exponents; a value is rounded to the song's own step for it. MIDI
// controllers 1 to 16 turn the same controls (cc 0: none).
#include <cstdint>

#include "song/format.h"

enum Control : uint32_t {
    kControlLevel,
    kControlInstrument,
    kControlCarriersForAll,
    kControlFirstLive,  // live parameter i is control kControlFirstLive + i
    kControlCount = kControlFirstLive + kLiveParams,
};

struct ControlInfo {
    const char* symbol;  // the port's symbol
    const char* name;    // as the song language writes it
    float min, max, defaultValue;
    int cc;
};

extern const ControlInfo kControls[kControlCount];

// A controller value 0 to 127 on a control's range.
inline float controllerValue(const ControlInfo& c, int value) {
    return c.min + (c.max - c.min) * static_cast<float>(value) / 127.0f;
}
