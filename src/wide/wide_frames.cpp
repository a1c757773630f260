/*
 * Picks the kernel table for a wide instruction-set path, but only when this processor supports
 * that set, and runs the frame loop through the engine's table; with no table the caller renders
 * four-wide.
 */
#include "wide/wide_frames.h"

#include "engine/engine.h"
#include "wide/lane_banks.h"

namespace {

bool processorHas(SimdPath path) {
    // Must run before __builtin_cpu_supports.
    __builtin_cpu_init();
    if (path == SimdPath::avx2) return __builtin_cpu_supports("avx2");
    if (path == SimdPath::avx512) return __builtin_cpu_supports("avx512f");
    // Any other path needs no extension.
    return true;
}

}  // namespace

const WideKernels* wideKernelsFor(SimdPath path) {
    if (!processorHas(path)) return nullptr;
    if (path == SimdPath::avx2) return &kAvx2Kernels;
    if (path == SimdPath::avx512) return &kAvx512Kernels;
    return nullptr;
}

bool renderFramesWide(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&)) {
    if (engine.wideKernels == nullptr) return false;
    engine.wideKernels->renderFrames(engine, buffer, frames, runScheduler);
    return true;
}
