#pragma once
// The send slots' sums on the wide paths, kept transposed while the sources
// add into them: Quad j of the sums (Isa::Sums, see lane_kernels.h) belongs
// to send Isa::kSumSend[j] (none when kSendCount) and to its left side when
// Isa::kSumLeft[j]. Each source Quad k adds its right or left Quad times its
// level for that send: the same products, added in the same order, as slot
// by slot. The level tables hold the levels in that layout, per channel and
// per bus; they change only with the scheduler.
#include <cstddef>
#include <cstdint>

#include "synth/channel_record.h"
#include "synth/send_slots.h"
#include "wide/lane_banks.h"

namespace {

// Adds Quad k of a source, spread over a group of the sums, times the
// levels of its sends.
template <bool kSourceFirst, class W, size_t kGroups>
[[gnu::always_inline]] inline void addQuad(W (&groups)[kGroups], W spreadQuad, const Quad* levels) {
    for (size_t g = 0; g < kGroups; ++g) {
        W level;
        __builtin_memcpy(&level, levels + g * (sizeof(W) / sizeof(Quad)), sizeof level);
        const W product = spreadQuad * level;
        groups[g] = kSourceFirst ? product + groups[g] : groups[g] + product;
    }
}

// Adds a run of sources, Quad k with the levels at levels + k * stride; a
// channel adds its product first, a band group after the sum, as the
// four-wide path does.
template <class Isa, bool kSourceFirst, class V>
[[gnu::always_inline]] inline void addSends(typename Isa::Sums& sums, V right, V left, const Quad* levels,
                                            size_t stride) {
    constexpr size_t kQuads = sizeof(V) / sizeof(Quad);
    addQuad<kSourceFirst>(sums.g, Isa::template spread<0>(right, left), levels);
    if constexpr (kQuads > 1) addQuad<kSourceFirst>(sums.g, Isa::template spread<1>(right, left), levels + stride);
    if constexpr (kQuads > 2) addQuad<kSourceFirst>(sums.g, Isa::template spread<2>(right, left), levels + 2 * stride);
    if constexpr (kQuads > 3) addQuad<kSourceFirst>(sums.g, Isa::template spread<3>(right, left), levels + 3 * stride);
}

template <class Isa>
[[gnu::always_inline]] inline void prepareSendLevels(ChannelBank& channels, BandBank& bands, const ChannelRecord& tone) {
    static_assert(Isa::kSumQuads <= kMaxSumQuads);
    for (uint32_t j = 0; j < Isa::kSumQuads; ++j) {
        const uint32_t s = Isa::kSumSend[j];
        for (uint32_t c = 0; c < kChannelCount; ++c) {
            const Quad* level = reinterpret_cast<const Quad*>(
                &channels.rows[(offsetof(ChannelRecord, sendLevels) - kChannelRowOrigin) / sizeof(Quad) + s][4 * c]);
            channels.sendLevels[c][j] = s < kSendCount ? *level : Quad{};
        }
        for (uint32_t b = 0; b < 2; ++b) bands.sendLevels[b][j] = splat(s < kSendCount ? tone.sendLevels[s][b] : 0.0f);
    }
}

template <class Isa>
[[gnu::always_inline]] inline void storeSums(const typename Isa::Sums& sums, SendSlot* slots) {
    const Quad* quads = reinterpret_cast<const Quad*>(&sums);
    for (uint32_t j = 0; j < Isa::kSumQuads; ++j) {
        const uint32_t s = Isa::kSumSend[j];
        if (s >= kSendCount) continue;
        (Isa::kSumLeft[j] ? slots[s].left : slots[s].right) = quads[j];
    }
}

}  // namespace
