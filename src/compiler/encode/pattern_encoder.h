#pragma once
// Packs one pattern: picks the header with the fewest bits (unless one is
// given), stores each delay in the short form when it fits and splits waits
// longer than the longest delay with events that change nothing.
#include <cstdint>
#include <vector>

#include "compiler/diagnostics.h"

constexpr uint32_t kLongestDelay = 32766;

// An event with the ticks to the next one; values are the stored ones.
struct PackedEvent {
    uint8_t command = 0;      // 0 note-on, 1 note-off, 2 set parameter, 3 load preset
    int64_t note = 0;         // note-on
    int64_t velocity = 0;     // note-on
    uint8_t index = 0;        // parameter or preset index
    int8_t value = 0;         // parameter byte
    int64_t delay = 0;        // ticks, may exceed the longest delay before splitting
    bool longDelay = false;   // store the delay in the 16-bit form although it fits in 6 bits
    SourcePos pos;
};

struct PatternHeader {
    int64_t noteBase = 0, noteWidth = 0, velocityBase = 0, velocityWidth = 0;
};

// The header with the fewest bits for these note-ons.
PatternHeader smallestHeader(const std::vector<PackedEvent>& events);

// The presets' bytes, to find events that change nothing after a preset load.
using PresetBytes = std::vector<int8_t>;  // 15 x 51

// Header and event stream with the end-of-pattern value; reports what does not fit.
std::vector<uint8_t> encodePattern(std::vector<PackedEvent> events, const PatternHeader& header,
                                   const PresetBytes& presets, const SourcePos& where, Diagnostics& diags);
