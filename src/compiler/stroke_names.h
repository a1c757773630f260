#pragma once
// The strokes of the vector font by name, one per bit of a glyph's flag word.
#include <string>

constexpr int kStrokeCount = 24;

const char* strokeName(int bit);
// -1 when unknown.
int findStroke(const std::string& name);
