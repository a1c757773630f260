#pragma once
#include <cstdint>

#include "wide/simd_path.h"

struct Engine;
struct WideKernels;

// The kernels of a wide path, or null for the four-wide path and for a path
// this build or this processor lacks.
const WideKernels* wideKernelsFor(SimdPath path);

// Chooses the engine's path (chooseSimdPath) as it starts.
void selectRenderPath(Engine& engine);

// fillBuffer's loop on the engine's wide path: renders `frames` frames into
// buffer, calling runScheduler whenever an event is due, and returns true;
// returns false without rendering when the engine renders four-wide.
bool renderFramesWide(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&));
