#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/effects.h"
#include "synth/channel_record.h"
#include "synth/send_slots.h"

// The wide paths keep the per-sample state lane-major: one row of floats per
// Quad of the records, the same Quad of every record side by side, so that
// one AVX2 or AVX-512 register holds two or four channels (or band groups).
// The records stay the truth for everything outside a run of samples: the
// rows are gathered from them after the scheduler ran and scattered back
// before it runs again.

constexpr uint32_t kRowFloats = 32;
// The most Quads a wide path's transposed send sums take (kSendCount pairs, padded).
constexpr uint32_t kMaxSumQuads = 12;  // 24 channel lanes or 32 band lanes; 128 bytes

// The Quads of a ChannelRecord from `pitch` on (a run of Quads, see
// channel_record.h); the preset row pointers stay in the records.
constexpr uint32_t kChannelRowOrigin = offsetof(ChannelRecord, pitch);
constexpr uint32_t kChannelRows = (sizeof(ChannelRecord) - kChannelRowOrigin) / sizeof(Quad);
constexpr uint32_t kChannelLanes = 4 * kChannelCount;

// Lanes 0-15: the four band groups of bus A; 16-31: those of bus B.
constexpr uint32_t kBandRows = sizeof(BandGroup) / sizeof(Quad);
constexpr uint32_t kBandLanes = 32;

static_assert(sizeof(BandGroup) % sizeof(Quad) == 0 && kChannelLanes <= kRowFloats);

// After the records' rows the channel bank keeps what the frequency series
// gave: the semitone inputs of this sample, the inputs (and filter
// resonances) the stored results were computed from, and the oscillators'
// frequency ratio. A lane whose inputs have the same bits as last time has
// the same results, so only lanes that changed run the series again.
enum ChannelSeriesRow : uint32_t {
    kSemitoneRow = kChannelRows,       // 3 rows: pitch, cutoff of filter 0, of filter 1
    kSemitoneKeyRow = kSemitoneRow + 3,  // 3 rows: the inputs of the stored results
    kResonanceKeyRow = kSemitoneKeyRow + 3,  // 2 rows: the resonances of the stored coefficients
    kPitchRatioRow = kResonanceKeyRow + 2,   // the stored ratio of the pitch
    kChannelBankRows
};

struct alignas(64) ChannelBank {
    float rows[kChannelBankRows][kRowFloats];
    // Each channel's send levels in the layout of the wide path's send sums.
    Quad sendLevels[kChannelCount][kMaxSumQuads];
    // False until the series rows hold results: the first sample after the
    // bank was made runs every lane.
    bool seriesValid;
    // The AVX-512 path's last arrangement of the changed series lanes (see
    // startSeries there), reused while the same lanes keep changing.
    bool seriesPlanned;
    uint16_t seriesChanged[6];
    uint16_t seriesPlaced[6];
    alignas(64) int32_t seriesFrom[6][16];
    alignas(64) int32_t seriesBack[6][16];
};

struct alignas(64) BandBank {
    float rows[kBandRows][kRowFloats];
    // Each bus's send levels (those of the tone channel) in the layout of the send sums.
    Quad sendLevels[2][kMaxSumQuads];
};

// The reverberation's units side by side, lane 4u + k for element k of unit
// u: the smoothers' state and what stays fixed while the song plays (the
// coefficients, the feedback gains, and each tap's delay as the byte offset
// of its whole rows and the weights of its two rows). Its lines are written
// together, one row each per sample from the same start, so one write
// offset serves them all.
constexpr uint32_t kReverbLanes = 4 * kReverbUnits;

struct alignas(64) ReverbBank {
    float highpass[kRowFloats];
    float lowpass[kRowFloats];
    float highpassCoefficient[kRowFloats];
    float lowpassCoefficient[kRowFloats];
    float feedbackGains[kRowFloats];
    float olderWeight[kRowFloats];
    float newerWeight[kRowFloats];
    int32_t rowBytes[kRowFloats];      // 16 x the whole rows of the delay
    int32_t elementBytes[kRowFloats];  // element k of unit u: 4k bytes into unit u's storage, from the first unit's
    // A tap's older row is the row its newer tap read one sample before,
    // unchanged unless the write in between went to it (a whole delay of
    // the line's length). While none does, the older taps are those kept
    // here from the sample before (once there is one).
    float lastNewer[kRowFloats];
    bool olderIsLastNewer;  // no tap's whole delay is a multiple of the line's length
    bool lastNewerKept;     // lastNewer holds the sample before's newer taps
};

void gatherChannels(const ChannelRecord* channels, ChannelBank& bank);
void scatterChannels(const ChannelBank& bank, ChannelRecord* channels);
void gatherBands(const VocoderBus* buses, BandBank& bank);
void scatterBands(const BandBank& bank, VocoderBus* buses);
void gatherReverb(const Reverb& reverb, ReverbBank& bank);
void scatterReverb(const ReverbBank& bank, Reverb& reverb);

// A wide path: fillBuffer's loop (renderFramesWide) compiled for its
// instruction set, its per-sample kernels inline.
struct Engine;
struct WideKernels {
    void (*renderFrames)(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&));
};

extern const WideKernels kAvx2Kernels;
extern const WideKernels kAvx512Kernels;
