#pragma once
// Numbers for things that may ask for one (presets, glyph codes): those that
// ask get theirs, the others take the lowest free number in their order.
#include <string>
#include <vector>

#include "compiler/diagnostics.h"

struct SlotRequest {
    int wanted;  // -1: any free number
    SourcePos pos;
};

// The number of each request, or -1 where none was left; reports numbers asked for twice
// and the first request past the last number ("a 16th instrument: ...", given as `overflow`).
std::vector<int> assignSlots(const std::vector<SlotRequest>& requests, int count, const std::string& what,
                             const std::string& overflow, Diagnostics& diags);
