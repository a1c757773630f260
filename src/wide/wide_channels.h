#pragma once
// The channels on a wide path, a run of lanes (as many channels as the
// vector has Quads) at a time: the first part of a sample, the series stage
// that turns semitones into ratios and resonator coefficients for the lanes
// whose inputs changed, and the rest of the sample with the sends. The
// instruction set comes in as `Isa` (see lane_kernels.h).
#include <cstddef>
#include <cstdint>

#include "effects/vocoder.h"
#include "synth/channel_record.h"
#include "synth/kernels.h"
#include "wide/lane_banks.h"
#include "wide/lane_kernels.h"
#include "wide/send_sums.h"

namespace {

#define CH(field) offsetof(ChannelRecord, field)

template <class V>
[[gnu::always_inline]] inline V filterCutoff(const LaneRun& r, size_t f, V glided, V envelope2, V lfo) {
    return ((glided * r.at<V>(f + offsetof(FilterSlot, keyTrack)) + envelope2 * r.at<V>(f + offsetof(FilterSlot, envDepth))) +
            lfo * r.at<V>(f + offsetof(FilterSlot, lfoDepth))) +
           r.at<V>(f + offsetof(FilterSlot, cutoff));
}

// One filter path: the resonator runs on the oscillator mix with the
// coefficients the series stage left in its rows, and its three responses
// are weighted into the path's output. Returns the resonator's output.
template <class Isa, class V>
[[gnu::always_inline]] inline V renderFilter(const LaneRun& r, size_t f, V mix) {
    const size_t res = f + offsetof(FilterSlot, resonator);
    const Pair<V> lowBand = stepResonator<Isa>(r, res, mix);
    const V high = r.at<V>(res + offsetof(ResonatorState, diff1));
    r.at<V>(f + offsetof(FilterSlot, output)) =
        (lowBand.first * r.at<V>(f + offsetof(FilterSlot, lowPassGain)) +
         lowBand.second * r.at<V>(f + offsetof(FilterSlot, bandPassGain))) +
        high * r.at<V>(f + offsetof(FilterSlot, highPassGain));
    return lowBand.first;
}

// The first part of a sample of channels lane / 4 on, as many as V has
// Quads: LFO, envelopes and glide, up to the three semitone values whose
// ratios the series stage works out.
template <class Isa, class V>
[[gnu::always_inline]] inline void startChannelRun(ChannelBank& bank, uint32_t lane) {
    const LaneRun r{bank.rows, kChannelRowOrigin, lane};
    stepOscillator<Isa, V>(r, CH(lfo));
    V& lfoOutput = r.at<V>(CH(lfo.output));
    lfoOutput = stepEnvelope<Isa, V>(r, CH(lfoEnvelope)) * lfoOutput;
    const V lfo = lfoOutput;

    for (size_t i = 0; i < 3; ++i) stepEnvelope<Isa, V>(r, CH(envelopes) + i * sizeof(EnvelopeState));
    const V envelope2 = r.at<V>(CH(envelopes[2].level));

    const V glide = r.at<V>(CH(glide));
    r.at<V>(CH(pitchGlide.coefficient)) = glide * glide;
    const V glided = smooth(r, CH(pitchGlide), r.at<V>(CH(pitch))).first;

    V* semitones = reinterpret_cast<V*>(&bank.rows[kSemitoneRow][lane]);
    const size_t step = kRowFloats / (sizeof(V) / sizeof(float));
    semitones[0] = ((envelope2 * r.at<V>(CH(envPitchDepth)) + lfo * r.at<V>(CH(lfoPitchDepth))) +
                    r.at<V>(CH(pitchOffset))) +
                   glided;
    semitones[step] = filterCutoff(r, CH(filters[0]), glided, envelope2, lfo);
    semitones[2 * step] = filterCutoff(r, CH(filters[1]), glided, envelope2, lfo);
}

// The rest of the sample: oscillators, filters, and the sends, added into
// `sums` in channel order. Returns the first filter path's resonator output
// (the vocoder's tone comes from one channel's).
template <class Isa, class V>
[[gnu::always_inline]] inline V finishChannelRun(ChannelBank& bank, uint32_t lane, float noise,
                                                typename Isa::Sums& sums) {
    const LaneRun r{bank.rows, kChannelRowOrigin, lane};
    const V increment = *reinterpret_cast<const V*>(&bank.rows[kPitchRatioRow][lane]) * kBaseIncrement;

    V mix = broadcast<V>(0.0f);
    for (size_t j = 0; j < 3; ++j) {
        const size_t osc = CH(oscillators) + j * sizeof(OscillatorSlot);
        const size_t state = osc + offsetof(OscillatorSlot, state);
        r.at<V>(state + offsetof(OscillatorState, increment)) = increment * r.at<V>(osc + offsetof(OscillatorSlot, ratio));
        mix = stepOscillator<Isa, V>(r, state) * r.at<V>(osc + offsetof(OscillatorSlot, gain)) + mix;
    }
    mix = noise * r.at<V>(CH(noiseLevel)) + mix;

    const V resonated = renderFilter<Isa>(r, CH(filters[0]), mix);
    renderFilter<Isa>(r, CH(filters[1]), mix);

    const V voice = (r.at<V>(CH(filters[0].output)) * r.at<V>(CH(envelopes[0].level)) +
                     r.at<V>(CH(filters[1].output)) * r.at<V>(CH(envelopes[1].level))) *
                    r.at<V>(CH(velocityGain));
    const V pan = r.at<V>(CH(pan));
    const V right = (1.0f - pan) * voice;
    const V left = (1.0f + pan) * voice;
    addSends<Isa, true>(sums, right, left, bank.sendLevels[lane / 4], kMaxSumQuads);
    return resonated;
}

// The vocoder's tone comes from the first resonator of one channel:
// `resonated` is what finishChannelRun returned for the lanes from 0, which
// hold that channel's. The tone channel's pan and send levels change only
// with the scheduler: they are taken when the banks are gathered
// (takeVocoderRouting).
template <class V>
[[gnu::always_inline]] inline void prepareTone(V resonated, const ChannelRecord& tone, VocoderShared& shared) {
    static_assert(kVocoderToneChannel < sizeof(V) / sizeof(Quad));
    stepVocoderTone(shared, quadAt(resonated, kVocoderToneChannel), tone.velocityGain);
}

// The series stage between the two parts. Each channel's pitch and its two
// filters' cutoffs are items of four lanes; an item whose inputs have the
// bits of the stored ones keeps its results. The others are packed side by
// side and run through the series (and, for a filter, the coefficients of
// its resonator) together, V holding `kQuads` items. `sameLanes(a, b)` gives
// the bit mask of the 24 lanes of two rows whose floats have equal bits.
struct SeriesItems {
    alignas(64) Quad input[20];
    alignas(64) Quad resonance[20];
    alignas(64) Quad ratio[20];
    alignas(64) Quad sinCoef[20];
    alignas(64) Quad cosCoef[20];
    uint8_t row[20];      // 0: pitch, 1 and 2: filter 0 and 1
    uint8_t channel[20];
};

constexpr size_t kResonanceRow[2] = {(CH(filters[0].resonance) - kChannelRowOrigin) / sizeof(Quad),
                                     (CH(filters[1].resonance) - kChannelRowOrigin) / sizeof(Quad)};
constexpr size_t kSinCoefRow[2] = {(CH(filters[0].resonator.sinCoef) - kChannelRowOrigin) / sizeof(Quad),
                                   (CH(filters[1].resonator.sinCoef) - kChannelRowOrigin) / sizeof(Quad)};
constexpr size_t kCosCoefRow[2] = {(CH(filters[0].resonator.cosCoef) - kChannelRowOrigin) / sizeof(Quad),
                                   (CH(filters[1].resonator.cosCoef) - kChannelRowOrigin) / sizeof(Quad)};

// What the series stage gives for N vectors of items: the ratio of each
// semitone input and, from it and the resonance, a resonator's coefficients
// (used by the filter items only).
template <class V, size_t N>
struct SeriesResults {
    V ratio[N];
    V sinCoef[N];
    V cosCoef[N];
};

template <class V, size_t N>
[[gnu::always_inline]] inline SeriesResults<V, N> runSeries(const V (&input)[N], const V (&resonance)[N]) {
    SeriesResults<V, N> out;
    semitoneRatios(input, out.ratio);
    for (size_t n = 0; n < N; ++n) {
        const V angle = out.ratio[n] * kBaseAngle;
        const V radius = binomialPower(resonance[n], angle);
        const Pair<V> sc = sinCos(angle);
        out.sinCoef[n] = sc.first * radius;
        out.cosCoef[n] = sc.second * radius;
    }
    return out;
}

template <class V, size_t N>
[[gnu::always_inline]] inline void runSeriesItems(SeriesItems& items, uint32_t first) {
    constexpr uint32_t kQuads = sizeof(V) / sizeof(Quad);
    V x[N];
    V resonance[N];
    for (uint32_t n = 0; n < N; ++n) {
        __builtin_memcpy(&x[n], &items.input[first + n * kQuads], sizeof(V));
        __builtin_memcpy(&resonance[n], &items.resonance[first + n * kQuads], sizeof(V));
    }
    const SeriesResults<V, N> out = runSeries(x, resonance);
    for (uint32_t n = 0; n < N; ++n) {
        const uint32_t at = first + n * kQuads;
        __builtin_memcpy(&items.ratio[at], &out.ratio[n], sizeof(V));
        __builtin_memcpy(&items.sinCoef[at], &out.sinCoef[n], sizeof(V));
        __builtin_memcpy(&items.cosCoef[at], &out.cosCoef[n], sizeof(V));
    }
}

template <class V, class SameLanes>
[[gnu::always_inline]] inline void refreshSeries(ChannelBank& bank, SameLanes sameLanes) {
    constexpr uint32_t kQuads = sizeof(V) / sizeof(Quad);
    constexpr uint32_t kAllLanes = (1u << kChannelLanes) - 1;
    float (*rows)[kRowFloats] = bank.rows;
    uint32_t changed[3];
    if (bank.seriesValid) {
        changed[0] = ~sameLanes(rows[kSemitoneRow], rows[kSemitoneKeyRow]) & kAllLanes;
        for (uint32_t m = 0; m < 2; ++m) {
            changed[m + 1] = ~(sameLanes(rows[kSemitoneRow + 1 + m], rows[kSemitoneKeyRow + 1 + m]) &
                               sameLanes(rows[kResonanceRow[m]], rows[kResonanceKeyRow + m])) &
                             kAllLanes;
        }
        if ((changed[0] | changed[1] | changed[2]) == 0) return;
    } else {
        changed[0] = changed[1] = changed[2] = kAllLanes;
        bank.seriesValid = true;
    }
    // One bit per item: bit 6 row + c for channel c's item of that row.
    uint32_t pending = 0;
    for (uint32_t row = 0; row < 3; ++row) {
        // A channel's bit is set when any of its four lanes changed.
        uint32_t lanes = changed[row];
        lanes |= lanes >> 1;
        lanes |= lanes >> 2;
        for (uint32_t c = 0; c < kChannelCount; ++c) pending |= ((lanes >> (4 * c)) & 1u) << (6 * row + c);
    }
    SeriesItems items;
    uint32_t count = 0;
    for (; pending != 0; pending &= pending - 1, ++count) {
        const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(pending));
        const uint32_t row = bit / 6;
        const uint32_t c = bit % 6;
        items.row[count] = static_cast<uint8_t>(row);
        items.channel[count] = static_cast<uint8_t>(c);
        items.input[count] = *reinterpret_cast<const Quad*>(&rows[kSemitoneRow + row][4 * c]);
        items.resonance[count] = row == 0 ? Quad{} : *reinterpret_cast<const Quad*>(&rows[kResonanceRow[row - 1]][4 * c]);
    }
    // The lanes past the last item compute on zeros; nothing reads them.
    for (uint32_t i = count; i % kQuads != 0; ++i) items.input[i] = items.resonance[i] = Quad{};
    uint32_t first = 0;
    for (; first + kQuads < count; first += 2 * kQuads) runSeriesItems<V, 2>(items, first);
    if (first < count) runSeriesItems<V, 1>(items, first);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t row = items.row[i];
        const uint32_t at = 4 * items.channel[i];
        *reinterpret_cast<Quad*>(&rows[kSemitoneKeyRow + row][at]) = items.input[i];
        if (row == 0) {
            *reinterpret_cast<Quad*>(&rows[kPitchRatioRow][at]) = items.ratio[i];
        } else {
            *reinterpret_cast<Quad*>(&rows[kResonanceKeyRow + row - 1][at]) = items.resonance[i];
            *reinterpret_cast<Quad*>(&rows[kSinCoefRow[row - 1]][at]) = items.sinCoef[i];
            *reinterpret_cast<Quad*>(&rows[kCosCoefRow[row - 1]][at]) = items.cosCoef[i];
        }
    }
}

#undef CH

}  // namespace
