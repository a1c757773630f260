#pragma once
#include <cstdint>

// The vector instruction sets the render can use. SSE2 is the baseline every
// build runs on; the wider paths carry several channels or band groups per
// instruction and give the same bytes. A build may leave them out
// (SONGPLAYER_WIDE_PATHS off), and a processor may lack them.
enum class SimdPath : uint8_t { sse2, avx2, avx512 };

constexpr SimdPath kSimdPaths[] = {SimdPath::sse2, SimdPath::avx2, SimdPath::avx512};

// "sse2", "avx2" or "avx512": the names SONGPLAYER_SIMD takes.
const char* simdPathName(SimdPath path);

// True when this build has the path and this processor and system run it.
bool simdPathAvailable(SimdPath path);

// The widest available path, or the one SONGPLAYER_SIMD names. A name that
// is unknown or not available here falls back to the widest available path;
// `forcedButUnavailable` (if given) then says so, for the tools to report.
SimdPath chooseSimdPath(bool* forcedButUnavailable = nullptr);

