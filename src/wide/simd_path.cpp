/*
 * Names each vector path, tells which ones this build and processor can run, and picks one: the
 * widest available by default, or the one the SONGPLAYER_SIMD variable names if it is available.
 * selectRenderPath stores the choice and its kernels in the engine.
 */
#include "wide/simd_path.h"

#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "wide/wide_frames.h"

const char* simdPathName(SimdPath path) {
    switch (path) {
        case SimdPath::avx2: return "avx2";
        case SimdPath::avx512: return "avx512";
        // SSE2 and any value outside the enum both get "sse2".
        case SimdPath::sse2: break;
    }
    return "sse2";
}

bool simdPathAvailable(SimdPath path) { return path == SimdPath::sse2 || wideKernelsFor(path) != nullptr; }

SimdPath chooseSimdPath(bool* forcedButUnavailable) {
    SimdPath best = SimdPath::sse2;
    // kSimdPaths runs from narrowest to widest, so the last available path wins.
    for (SimdPath path : kSimdPaths)
        if (simdPathAvailable(path)) best = path;
    // Cleared first, so it is only set when a non-empty name matches no available path.
    if (forcedButUnavailable != nullptr) *forcedButUnavailable = false;
    const char* forced = std::getenv("SONGPLAYER_SIMD");
    if (forced == nullptr || *forced == '\0') return best;
    for (SimdPath path : kSimdPaths) {
        if (std::strcmp(forced, simdPathName(path)) == 0 && simdPathAvailable(path)) return path;
    }
    if (forcedButUnavailable != nullptr) *forcedButUnavailable = true;
    return best;
}

void selectRenderPath(Engine& engine) {
    engine.simdPath = chooseSimdPath();
    engine.wideKernels = wideKernelsFor(engine.simdPath);
}
