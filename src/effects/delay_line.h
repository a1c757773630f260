#pragma once
#include <cstdint>

#include <emmintrin.h>

#include "synth/quad.h"

// A ring of Quad rows, traversed downwards; every offset is reduced with byteMask.
struct DelayLine {
    uint8_t* base;
    uint32_t byteMask;
    uint32_t writeOffset;
};

void writeDelayRow(DelayLine& line, Quad row);
Quad readDelayTaps(const DelayLine& line, Quad delays);

// The two above, inline for the wide paths' master section; the four-wide
// path calls them compiled once, which keeps the player small.
inline void pushDelayRow(DelayLine& line, Quad row) {
    *reinterpret_cast<Quad*>(line.base + line.writeOffset) = row;
    line.writeOffset = (line.writeOffset - 16u) & line.byteMask;
}

inline Quad delayTaps(const DelayLine& line, Quad delays) {
    // One truncation per tap gives the whole rows back and the weight of the
    // older neighbour; the masked offsets make any delay address the ring.
    // The eight byte offsets are worked out together, element k of a row
    // lying 4k bytes into it.
    const __m128i whole = reinterpret_cast<__m128i>(truncateToInts(delays));
    const Quad fraction = delays - reinterpret_cast<Quad>(_mm_cvtepi32_ps(whole));
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(line.byteMask));
    const __m128i elements = _mm_setr_epi32(0, 4, 8, 12);
    const __m128i rows = _mm_add_epi32(_mm_slli_epi32(whole, 4), _mm_set1_epi32(static_cast<int32_t>(line.writeOffset)));
    alignas(16) uint32_t newerAt[4];
    alignas(16) uint32_t olderAt[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(newerAt), _mm_add_epi32(_mm_and_si128(rows, mask), elements));
    _mm_store_si128(reinterpret_cast<__m128i*>(olderAt),
                    _mm_add_epi32(_mm_and_si128(_mm_add_epi32(rows, _mm_set1_epi32(16)), mask), elements));
    const auto at = [&](uint32_t offset) { return *reinterpret_cast<const float*>(line.base + offset); };
    const Quad newer = {at(newerAt[0]), at(newerAt[1]), at(newerAt[2]), at(newerAt[3])};
    const Quad older = {at(olderAt[0]), at(olderAt[1]), at(olderAt[2]), at(olderAt[3])};
    return fraction * older + (1.0f - fraction) * newer;
}

// delayTaps for delays that repeat every kDistinct elements (1: all the
// same; 2: a, b, a, b). The taps of one delay then lie in the same rows as
// its elements, so whole rows are read and their elements picked: the same
// floats, weighted the same way.
template <int kDistinct>
inline Quad repeatingDelayTaps(const DelayLine& line, Quad delays) {
    static_assert(kDistinct == 1 || kDistinct == 2);
    const __m128i whole = reinterpret_cast<__m128i>(truncateToInts(delays));
    const Quad fraction = delays - reinterpret_cast<Quad>(_mm_cvtepi32_ps(whole));
    const auto rowAt = [&](uint32_t offset) { return *reinterpret_cast<const Quad*>(line.base + (offset & line.byteMask)); };
    const uint32_t rowA = (static_cast<uint32_t>(_mm_cvtsi128_si32(whole)) << 4) + line.writeOffset;
    Quad newer = rowAt(rowA);
    Quad older = rowAt(rowA + 16u);
    if constexpr (kDistinct == 2) {
        const uint32_t rowB = (static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(whole, 4))) << 4) + line.writeOffset;
        newer = __builtin_shufflevector(newer, rowAt(rowB), 0, 5, 2, 7);
        older = __builtin_shufflevector(older, rowAt(rowB + 16u), 0, 5, 2, 7);
    }
    return fraction * older + (1.0f - fraction) * newer;
}
