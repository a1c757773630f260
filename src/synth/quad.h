#pragma once
// Four single-precision lanes handled together: one SSE register.
// Element k belongs to lane k of a channel (or band k of a band group).
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>
#ifdef __wasm__
#include <wasm_simd128.h>
#endif

typedef float Quad __attribute__((vector_size(16)));
typedef int32_t QuadBits __attribute__((vector_size(16)));

inline Quad splat(float x) { return Quad{x, x, x, x}; }

inline Quad asQuad(QuadBits bits) { return reinterpret_cast<Quad>(bits); }
inline QuadBits asBits(Quad q) { return reinterpret_cast<QuadBits>(q); }

// SSE min/max semantics: min(a, b) = a < b ? a : b, max(a, b) = a > b ? a : b.
inline Quad quadMin(Quad a, Quad b) { return reinterpret_cast<Quad>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }
inline Quad quadMax(Quad a, Quad b) { return reinterpret_cast<Quad>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }

// Lane masks: all bits set (true) or clear (false) per lane.
inline Quad maskLess(Quad a, Quad b) { return asQuad(a < b); }
inline Quad maskAnd(Quad value, Quad mask) { return asQuad(asBits(value) & asBits(mask)); }
inline Quad maskAndNot(Quad value, Quad mask) { return asQuad(asBits(value) & ~asBits(mask)); }
inline Quad maskOr(Quad a, Quad b) { return asQuad(asBits(a) | asBits(b)); }

// Conversions to 32-bit integers with SSE's results: rounded to nearest
// (ties to even) or truncated toward zero, and 0x80000000 for NaN or a value
// out of range. WebAssembly saturates instead, so its build puts SSE's
// answer back where the value is out of range.
#ifdef __wasm__
inline QuadBits sseIntegers(v128_t value, v128_t truncated) {
    const v128_t inRange = wasm_f32x4_lt(wasm_f32x4_abs(value), wasm_f32x4_splat(2147483648.0f));
    return reinterpret_cast<QuadBits>(wasm_v128_bitselect(truncated, wasm_i32x4_splat(INT32_MIN), inRange));
}
inline QuadBits roundToInts(Quad q) {
    const v128_t value = reinterpret_cast<v128_t>(q);
    return sseIntegers(value, wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(value)));
}
inline QuadBits truncateToInts(Quad q) {
    const v128_t value = reinterpret_cast<v128_t>(q);
    return sseIntegers(value, wasm_i32x4_trunc_sat_f32x4(value));
}
#else
inline QuadBits roundToInts(Quad q) { return reinterpret_cast<QuadBits>(_mm_cvtps_epi32(reinterpret_cast<__m128>(q))); }
inline QuadBits truncateToInts(Quad q) { return reinterpret_cast<QuadBits>(_mm_cvttps_epi32(reinterpret_cast<__m128>(q))); }
#endif
