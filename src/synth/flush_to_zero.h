#pragma once

#ifdef __wasm__
// WebAssembly keeps denormal results and has no mode to flush them; the
// build for the web page relies on the song's signals never reaching them
// (its check compares the page's frames with the native render).
inline void enableFlushToZero() {}
#else
#include <xmmintrin.h>

// Every thread that renders sets flush-to-zero (bit 15) and masks underflow
// (bit 11); rounding stays round-to-nearest-even and denormals-are-zero stays
// off. The player, songtool and the tests all call this before rendering.
inline void enableFlushToZero() { _mm_setcsr(_mm_getcsr() | 0x8800u); }
#endif
