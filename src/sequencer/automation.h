#pragma once
#include <cstdint>

#include "song/song_view.h"

// The zero row followed by rows 0 to 1,878 of 16 band gains each.
extern float gAutomationTable[(1 + kAutomationRows) * kAutomationColumns];

inline const float* zeroRow() { return gAutomationTable; }
inline const float* automationRow(uint32_t r) { return gAutomationTable + (1 + r) * kAutomationColumns; }

void buildAutomationTable();
