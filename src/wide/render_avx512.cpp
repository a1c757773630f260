// The AVX-512 path: four channels or four band groups per instruction (the
// last two channels with AVX). Compiled with -mavx512f (never with fused
// multiply-add); only reached when the processor has AVX-512F.
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "wide/lane_banks.h"
#include "wide/octet.h"
#include "wide/wide_bands.h"
#include "wide/wide_channels.h"
#include "wide/wide_loop.h"
#include "wide/wide_master.h"

namespace {

typedef float Sixteen __attribute__((vector_size(64)));

// What the kernels take from AVX-512 (see lane_kernels.h).
struct Avx512 : OctetOps {
    using OctetOps::vmax;
    using OctetOps::vmin;
    using OctetOps::vsqrt;
    static Sixteen vmin(Sixteen a, Sixteen b) { return (Sixteen)_mm512_min_ps((__m512)a, (__m512)b); }
    static Sixteen vmax(Sixteen a, Sixteen b) { return (Sixteen)_mm512_max_ps((__m512)a, (__m512)b); }
    static Sixteen vsqrt(Sixteen a) { return (Sixteen)_mm512_sqrt_ps((__m512)a); }

    // The send sums: sends 0 and 1, 2 and 3, 4 and none, each as right,
    // right, left, left Quads.
    struct Sums {
        Sixteen g[3];
    };
    static constexpr uint32_t kSumQuads = 12;
    static constexpr uint32_t kSumSend[kSumQuads] = {0, 1, 0, 1, 2, 3, 2, 3, 4, kSendCount, 4, kSendCount};
    static constexpr bool kSumLeft[kSumQuads] = {false, false, true, true, false, false, true, true, false, false, true, true};

    // Quad k of a source's right and left lanes as right, right, left, left.
    template <int k>
    [[gnu::always_inline]] static Sixteen spread(Sixteen right, Sixteen left) {
        return (Sixteen)_mm512_shuffle_f32x4((__m512)right, (__m512)left, k * 0x55);
    }

    // The same for the last two channels, whose lanes fill half a register.
    template <int k>
    [[gnu::always_inline]] static Sixteen spread(Octet right, Octet left) {
        return spread<k>((Sixteen)_mm512_castps256_ps512((__m256)right), (Sixteen)_mm512_castps256_ps512((__m256)left));
    }
};
using Sums = Avx512::Sums;

// The send slots as storeSums and foldSends leave them, folded from the
// sums in registers: the right Quad of slot s is R, L, R, L, the left Quad
// the sums' left Quad.
[[gnu::always_inline]] inline void storeFolded(const Sums& sums, SendSlot* slots) {
    // Sends 0 to 3: their right Quads side by side, and their left ones.
    const __m512 right = _mm512_shuffle_f32x4((__m512)sums.g[0], (__m512)sums.g[1], 0x44);
    const __m512 left = _mm512_shuffle_f32x4((__m512)sums.g[0], (__m512)sums.g[1], 0xEE);
    // foldSends on each Quad: {r0, r1, l0, l1} + {r2, r3, l2, l3}, then the
    // pairs added crosswise.
    const __m512 pairs = _mm512_add_ps(_mm512_shuffle_ps(right, left, _MM_SHUFFLE(1, 0, 1, 0)),
                                       _mm512_shuffle_ps(right, left, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m512 folded = _mm512_add_ps(_mm512_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm512_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 1, 3, 1)));
    for (uint32_t s = 0; s < 4; ++s) {
        slots[s].right = quadAt((const Sixteen&)folded, s);
        slots[s].left = quadAt((const Sixteen&)left, s);
    }
    // Send 4: right in Quad 0, left in Quad 2.
    const Quad right4 = quadAt(sums.g[2], 0);
    const Quad left4 = quadAt(sums.g[2], 2);
    const Quad pairs4 = __builtin_shufflevector(right4, left4, 0, 1, 4, 5) + __builtin_shufflevector(right4, left4, 2, 3, 6, 7);
    slots[4].right = pickLanes<0, 2, 0, 2>(pairs4) + pickLanes<1, 3, 1, 3>(pairs4);
    slots[4].left = left4;
}

// The series stage lane by lane: the rows' lanes whose inputs changed are
// moved side by side into one register (they are at most 16 in nearly every
// sample), run through the series together and moved back into their rows,
// without a branch on which lanes they are. The rows are taken as six
// pieces, the first 16 and the last 8 lanes of each of the three.
constexpr uint32_t kSeriesPieces = 6;

struct SeriesPieces {
    Sixteen input[kSeriesPieces];
    Sixteen resonance[kSeriesPieces];  // zero for the pitch
    __mmask16 changed[kSeriesPieces];
};

[[gnu::always_inline]] inline float* pieceRow(ChannelBank& bank, uint32_t row, uint32_t piece) {
    return &bank.rows[row][16 * (piece % 2)];
}

[[gnu::always_inline]] inline __m512 loadPiece(const float* at, uint32_t piece) {
    // The last eight lanes were written as eight: read as eight.
    return piece % 2 == 0 ? _mm512_load_ps(at) : _mm512_castps256_ps512(_mm256_load_ps(at));
}

[[gnu::always_inline]] inline void storePiece(float* at, uint32_t piece, __m512 v) {
    if (piece % 2 == 0) {
        _mm512_store_ps(at, v);
    } else {
        _mm256_store_ps(at, _mm512_castps512_ps256(v));
    }
}

// Which lanes changed, from the inputs and their keys.
[[gnu::always_inline]] inline SeriesPieces changedPieces(ChannelBank& bank) {
    SeriesPieces p;
    for (uint32_t i = 0; i < kSeriesPieces; ++i) {
        const uint32_t row = i / 2;
        const __mmask16 lanes = i % 2 == 0 ? 0xFFFF : 0xFF;
        const __m512 input = loadPiece(pieceRow(bank, kSemitoneRow + row, i), i);
        const __m512 key = loadPiece(pieceRow(bank, kSemitoneKeyRow + row, i), i);
        __mmask16 changed = _mm512_mask_cmpneq_epi32_mask(lanes, (__m512i)input, (__m512i)key);
        __m512 resonance = _mm512_setzero_ps();
        if (row > 0) {
            resonance = loadPiece(pieceRow(bank, kResonanceRow[row - 1], i), i);
            const __m512 resonanceKey = loadPiece(pieceRow(bank, kResonanceKeyRow + row - 1, i), i);
            changed |= _mm512_mask_cmpneq_epi32_mask(lanes, (__m512i)resonance, (__m512i)resonanceKey);
        }
        p.input[i] = (Sixteen)input;
        p.resonance[i] = (Sixteen)resonance;
        p.changed[i] = bank.seriesValid ? changed : lanes;
    }
    bank.seriesValid = true;
    return p;
}

// Writes the lanes `changed` of a result row with `result`'s lanes that
// `from` names; the row's other lanes keep what they hold.
[[gnu::always_inline]] inline void permuteInto(float* at, uint32_t piece, __mmask16 changed, __m512i from,
                                               Sixteen result) {
    storePiece(at, piece, _mm512_mask_permutexvar_ps(loadPiece(at, piece), changed, from, (__m512)result));
}

// A sample's series in progress. Its chain of 16 terms is long: run in
// stages between the bands and the master section of the sample before, it
// leaves the processor other work to do while each stage waits. A run with
// no changed lanes (idle) goes through the same stages on zeros and writes
// nothing: the stages have no branch, so the compiler can place their
// instructions among those around them.
struct SeriesRun {
    __mmask16 changed[kSeriesPieces];
    __m512i back[kSeriesPieces];  // lane k of a row: the lane of the results it takes
    Sixteen x;
    Sixteen resonance;
    Sixteen ratio;
    Sixteen power;  // x to the power of the next term
};

[[gnu::always_inline]] inline void idleSeries(SeriesRun& run) {
    for (uint32_t i = 0; i < kSeriesPieces; ++i) {
        run.changed[i] = 0;
        run.back[i] = _mm512_setzero_si512();
    }
    run.x = run.resonance = run.power = Sixteen{};
    run.ratio = broadcast<Sixteen>(1.0f);
}

// Whether the lanes `changed` are those of the kept arrangement.
[[gnu::always_inline]] inline bool samePlan(const ChannelBank& bank, const __mmask16 (&changed)[kSeriesPieces]) {
    uint32_t differ = 0;
    for (uint32_t i = 0; i < kSeriesPieces; ++i) differ |= static_cast<uint32_t>(changed[i] ^ bank.seriesChanged[i]);
    return differ == 0;
}

// The moved lanes joined by their bits (no lane is in two pieces), and the
// start of semitoneRatios.
[[gnu::always_inline]] inline void stageSeries(SeriesRun& run, const __m512i (&inputs16)[kSeriesPieces],
                                               const __m512i (&resonances16)[kSeriesPieces]) {
    const auto together = [](const __m512i (&v)[kSeriesPieces]) {
        return (Sixteen)_mm512_or_si512(_mm512_or_si512(_mm512_or_si512(v[0], v[1]), _mm512_or_si512(v[2], v[3])),
                                        _mm512_or_si512(v[4], v[5]));
    };
    run.x = together(inputs16);
    run.resonance = together(resonances16);
    run.ratio = broadcast<Sixteen>(1.0f);
    run.power = run.x;
}

// The keys: an unchanged lane's key has its input's bits already.
[[gnu::always_inline]] inline void storeKeys(ChannelBank& bank, const SeriesPieces& p) {
    for (uint32_t i = 0; i < kSeriesPieces; ++i) {
        const uint32_t row = i / 2;
        storePiece(pieceRow(bank, kSemitoneKeyRow + row, i), i, (__m512)p.input[i]);
        if (row > 0) storePiece(pieceRow(bank, kResonanceKeyRow + row - 1, i), i, (__m512)p.resonance[i]);
    }
}

// startSeries when the last sample's arrangement does not serve, out of
// the sample's code as it is rare: the changed lanes are counted and, when
// they are at most 16, arranged anew; with more (the first sample of a run,
// a chord's attack) every lane runs at once, an unchanged one giving the
// same bits again.
[[gnu::noinline]] void startSeriesAnew(ChannelBank& bank, SeriesRun& run, const SeriesPieces& p) {
    uint32_t counts[kSeriesPieces];
    uint32_t total = 0;
    for (uint32_t i = 0; i < kSeriesPieces; ++i) total += counts[i] = static_cast<uint32_t>(__builtin_popcount(p.changed[i]));
    if (total == 0) return;
    storeKeys(bank, p);
    if (total <= 16) {
        // The changed lanes of piece i go to lanes first .. first + counts[i] - 1
        // of one register, by permutations whose indices come from the
        // masks alone (compressions and expansions are slow; a permutation
        // costs what a multiplication does). Each piece is placed into zeros
        // on its own and the six are joined by their bits (no lane is in two).
        const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m512i inputs16[kSeriesPieces];
        __m512i resonances16[kSeriesPieces];
        uint32_t first = 0;
        for (uint32_t i = 0; i < kSeriesPieces; ++i) {
            const __mmask16 placed = static_cast<__mmask16>(((1u << counts[i]) - 1u) << first);
            const __m512i start = _mm512_set1_epi32(static_cast<int32_t>(first));
            // Lane first + j takes the piece's j-th changed lane.
            const __m512i from = _mm512_permutexvar_epi32(_mm512_sub_epi32(lanes, start),
                                                          _mm512_maskz_compress_epi32(p.changed[i], lanes));
            inputs16[i] = (__m512i)_mm512_maskz_permutexvar_ps(placed, from, (__m512)p.input[i]);
            // The pitch's resonance is zero: nothing to place.
            resonances16[i] = i < 2 ? _mm512_setzero_si512()
                                    : (__m512i)_mm512_maskz_permutexvar_ps(placed, from, (__m512)p.resonance[i]);
            run.back[i] = _mm512_maskz_expand_epi32(p.changed[i], _mm512_add_epi32(lanes, start));
            run.changed[i] = p.changed[i];
            first += counts[i];
            // Kept for the next sample.
            _mm512_store_si512(bank.seriesFrom[i], from);
            _mm512_store_si512(bank.seriesBack[i], run.back[i]);
            bank.seriesChanged[i] = p.changed[i];
            bank.seriesPlaced[i] = placed;
        }
        bank.seriesPlanned = true;
        stageSeries(run, inputs16, resonances16);
        return;
    }
    for (uint32_t row = 0; row < 3; ++row) {
        const Sixteen inputs[2] = {p.input[2 * row], p.input[2 * row + 1]};
        const Sixteen resonances[2] = {p.resonance[2 * row], p.resonance[2 * row + 1]};
        const SeriesResults<Sixteen, 2> out = runSeries(inputs, resonances);
        for (uint32_t h = 0; h < 2; ++h) {
            const uint32_t i = 2 * row + h;
            if (row == 0) {
                storePiece(pieceRow(bank, kPitchRatioRow, i), i, (__m512)out.ratio[h]);
            } else {
                storePiece(pieceRow(bank, kSinCoefRow[row - 1], i), i, (__m512)out.sinCoef[h]);
                storePiece(pieceRow(bank, kCosCoefRow[row - 1], i), i, (__m512)out.cosCoef[h]);
            }
        }
    }
}

// Finds the changed lanes and moves them into one register for the
// stages. When the same lanes changed as in the last staged sample (the
// usual case), its permutations serve again, and the inputs are moved
// without waiting for the masks to be counted (a kept arrangement has
// changed lanes).
[[gnu::always_inline]] inline void startSeries(ChannelBank& bank, SeriesRun& run) {
    idleSeries(run);
    const SeriesPieces p = changedPieces(bank);
    if (!bank.seriesPlanned || !samePlan(bank, p.changed)) {
        startSeriesAnew(bank, run, p);
        return;
    }
    storeKeys(bank, p);
    __m512i inputs16[kSeriesPieces];
    __m512i resonances16[kSeriesPieces];
    for (uint32_t i = 0; i < kSeriesPieces; ++i) {
        const __m512i from = _mm512_load_si512(bank.seriesFrom[i]);
        inputs16[i] = (__m512i)_mm512_maskz_permutexvar_ps(bank.seriesPlaced[i], from, (__m512)p.input[i]);
        resonances16[i] = i < 2 ? _mm512_setzero_si512()
                                : (__m512i)_mm512_maskz_permutexvar_ps(bank.seriesPlaced[i], from, (__m512)p.resonance[i]);
        run.back[i] = _mm512_load_si512(bank.seriesBack[i]);
        run.changed[i] = p.changed[i];
    }
    stageSeries(run, inputs16, resonances16);
}

// Terms `from` to `to` - 1 of semitoneRatios, in its order.
[[gnu::always_inline]] inline void seriesTerms(SeriesRun& run, uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k) {
        run.ratio = run.ratio + kSemitoneSeries[k] * run.power;
        run.power = run.power * run.x;
    }
}

// The rest of runSeries, and the results into their rows.
[[gnu::always_inline]] inline void finishSeries(ChannelBank& bank, const SeriesRun& run) {
    const Sixteen angle = run.ratio * kBaseAngle;
    const Sixteen radius = binomialPower(run.resonance, angle);
    const Pair<Sixteen> sc = sinCos(angle);
    const Sixteen sn = sc.first * radius;
    const Sixteen cs = sc.second * radius;
    for (uint32_t i = 0; i < kSeriesPieces; ++i) {
        const uint32_t row = i / 2;
        if (row == 0) {
            permuteInto(pieceRow(bank, kPitchRatioRow, i), i, run.changed[i], run.back[i], run.ratio);
        } else {
            permuteInto(pieceRow(bank, kSinCoefRow[row - 1], i), i, run.changed[i], run.back[i], sn);
            permuteInto(pieceRow(bank, kCosCoefRow[row - 1], i), i, run.changed[i], run.back[i], cs);
        }
    }
}

[[gnu::always_inline]] inline void startChannels(ChannelBank& channels) {
    startChannelRun<Avx512, Sixteen>(channels, 0);
    startChannelRun<Avx512, Octet>(channels, 16);
}

struct Avx512Path {
    using Isa = Avx512;
    static void begin(ChannelBank& channels) {
        startChannels(channels);
        SeriesRun run;
        startSeries(channels, run);
        seriesTerms(run, 0, 16);
        finishSeries(channels, run);
    }

    // The reverberation's combs start the sample: they wait for nothing in
    // it. The next sample's series runs in stages spread over the rest:
    // among the bands and the master section.
    template <bool kBeginNext>
    static uint32_t frame(Banks& banks, ChannelRecord& tone, Effects& effects, float noise, SendSlots& sends,
                          float masterLevel) {
        ChannelBank& channels = banks.channels;
        BandBank& bands = banks.bands;
        VocoderShared& shared = effects.vocoder.shared;
        // The reverberation's combs, which this sample's sends do not reach.
        ReverbStage reverb = startReverb(banks.reverb, effects.reverb);
        renderReverbRun<Sixteen>(reverb, 0, [](const uint8_t* base, auto offsets) {
            return (Sixteen)_mm512_i32gather_ps((__m512i)offsets, base, 1);
        });
        renderReverbRun<Octet>(reverb, 16, [](const uint8_t* base, auto offsets) {
            return (Octet)_mm256_i32gather_ps(reinterpret_cast<const float*>(base), (__m256i)offsets, 1);
        });
        Sums sums{};
        const Sixteen resonated = finishChannelRun<Avx512, Sixteen>(channels, 0, noise, sums);
        finishChannelRun<Avx512, Octet>(channels, 16, noise, sums);
        prepareTone(resonated, tone, shared);
        SeriesRun run;
        idleSeries(run);
        if constexpr (kBeginNext) {
            startChannels(channels);
            startSeries(channels, run);
        }
        seriesTerms(run, 0, 3);
        renderBandRun<Avx512, Sixteen>(bands, 0, shared, noise, sums);
        seriesTerms(run, 3, 6);
        renderBandRun<Avx512, Sixteen>(bands, 16, shared, noise, sums);
        seriesTerms(run, 6, 9);
        SendSlots slots;
        storeFolded(sums, slots);
        // The rest of the series between the stages.
        const auto between = [&](auto stage) {
            constexpr MasterStage kStage = decltype(stage)::value;
            if constexpr (kStage == MasterStage::chorus) {
                seriesTerms(run, 9, 13);
            } else if constexpr (kStage == MasterStage::echo) {
                seriesTerms(run, 13, 16);
            } else if constexpr (kStage == MasterStage::reverb) {
                finishSeries(channels, run);
            }
        };
        const uint32_t frame = runMasterSection(wideMasterStages(effects, reverb, between), slots, masterLevel);
        keepSends(slots, sends);
        return frame;
    }
};

void renderFramesAvx512(Engine& engine, uint32_t* buffer, uint32_t frames, void (*runScheduler)(Engine&)) {
    renderFramesOn<Avx512Path>(engine, buffer, frames, runScheduler);
}

}  // namespace

const WideKernels kAvx512Kernels = {renderFramesAvx512};
