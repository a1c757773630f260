#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/vocoder.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

// The wide paths keep the per-sample state lane-major: one row of floats per
// Quad of the records, the same Quad of every record side by side, so that
// one AVX2 or AVX-512 register holds two or four channels (or band groups).
// The records stay the truth for everything outside a run of samples: the
// rows are gathered from them after the scheduler ran and scattered back
// before it runs again.

constexpr uint32_t kRowFloats = 32;  // 24 channel lanes or 32 band lanes; 128 bytes

// The Quads of a ChannelRecord from `pitch` on; the preset row pointers stay
// in the records.
constexpr uint32_t kChannelRowOrigin = offsetof(ChannelRecord, pitch);
constexpr uint32_t kChannelRows = (sizeof(ChannelRecord) - kChannelRowOrigin) / sizeof(Quad);
constexpr uint32_t kChannelLanes = 4 * kChannelCount;

// Lanes 0-15: the four band groups of bus A; 16-31: those of bus B.
constexpr uint32_t kBandRows = sizeof(BandGroup) / sizeof(Quad);
constexpr uint32_t kBandLanes = 32;

static_assert(sizeof(ChannelRecord) % sizeof(Quad) == 0 && kChannelRowOrigin % sizeof(Quad) == 0);
static_assert(sizeof(BandGroup) % sizeof(Quad) == 0 && kChannelLanes <= kRowFloats);

struct alignas(64) ChannelBank {
    float rows[kChannelRows][kRowFloats];
};

struct alignas(64) BandBank {
    float rows[kBandRows][kRowFloats];
};

void gatherChannels(const ChannelRecord* channels, ChannelBank& bank);
void scatterChannels(const ChannelBank& bank, ChannelRecord* channels);
void gatherBands(const VocoderBus* buses, BandBank& bank);
void scatterBands(const BandBank& bank, VocoderBus* buses);

// The per-sample kernels of one wide path. Both add into send slots that the
// caller has prepared, in the order the four-wide path adds: channel 0 to 5,
// then bus A's band groups 0 to 3, then bus B's.
struct WideKernels {
    void (*renderChannels)(ChannelBank& bank, float noise, SendSlot* slots);
    void (*renderBands)(BandBank& bank, const VocoderShared& shared, float noise, SendSlot* slots);
};

extern const WideKernels kAvx2Kernels;
extern const WideKernels kAvx512Kernels;
