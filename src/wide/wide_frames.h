#pragma once
#include <cstdint>

#include "wide/simd_path.h"

struct WideKernels;

// The kernels of a wide path, or null for the four-wide path and for a path
// this build or this processor lacks.
const WideKernels* wideKernelsFor(SimdPath path);

// Makes fillBuffer render with `kernels` (null: the four-wide path).
void selectWideKernels(const WideKernels* kernels);

// Chooses the path for the engine about to start: chooseSimdPath().
void selectRenderPath();

// fillBuffer's loop on the selected wide path: renders `frames` frames into
// buffer, running the scheduler whenever an event is due, and returns true;
// returns false without rendering when the four-wide path is selected.
bool renderFramesWide(uint32_t* buffer, uint32_t frames);
