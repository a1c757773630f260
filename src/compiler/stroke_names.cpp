/*
 * Maps each stroke bit of a glyph's flag word to its name and back, through one table of
 * kStrokeCount names indexed by bit.
 */
#include "compiler/stroke_names.h"

namespace {

const char* const kNames[kStrokeCount] = {
    "top-cap", "upper-bowl-top", "upper-bowl-bottom", "lower-bowl-top", "lower-bowl-bottom", "bottom-cap",
    "left-top", "left-upper", "left-middle", "left-lower", "left-bottom",
    "right-top", "right-upper", "right-middle", "right-lower", "right-bottom",
    "diagonal-down", "diagonal-up", "bar-upper", "bar-middle", "bar-lower",
    "short-bar", "fork", "narrow"};

}  // namespace

// bit must lie in 0..23; the table is indexed directly.
const char* strokeName(int bit) { return kNames[bit]; }

// Exact, case-sensitive match; "fork" gives 22.
int findStroke(const std::string& name) {
    for (int i = 0; i < kStrokeCount; ++i)
        if (name == kNames[i]) return i;
    return -1;
}
