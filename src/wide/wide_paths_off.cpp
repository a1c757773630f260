// A build without the wide paths (SONGPLAYER_WIDE_PATHS off): the four-wide
// path is the only one.
#include "wide/wide_frames.h"

const WideKernels* wideKernelsFor(SimdPath) { return nullptr; }
bool renderFramesWide(Engine&, uint32_t*, uint32_t, void (*)(Engine&)) { return false; }
