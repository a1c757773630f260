// The players' build: the wide paths stay out to keep the programs small,
// and the engine always renders four-wide.
#include "engine/engine.h"
#include "wide/wide_frames.h"

void selectRenderPath(Engine& engine) {
    engine.simdPath = SimdPath::sse2;
    engine.wideKernels = nullptr;
}

bool renderFramesWide(Engine&, uint32_t*, uint32_t, void (*)(Engine&)) { return false; }
