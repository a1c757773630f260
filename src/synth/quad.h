#pragma once
// Four single-precision lanes handled together: one SSE register.
// Element k belongs to lane k of a channel (or band k of a band group).
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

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
