/*
 * Moves state between the per-record layout the engine keeps and the lane-major banks the wide
 * paths run on. A gather copies each record's Quads into that record's four lanes of every row,
 * and a scatter copies them back. Channel and band banks make the round trip whole. The reverb
 * gather also derives per-lane values (coefficients, gains, tap weights, byte offsets), while its
 * scatter writes back only the two smoother values. takeMutes fills the banks' mute rows from the
 * send mutes.
 */
#include "wide/lane_banks.h"

#include <cstring>

namespace {

// Record r's Quad q is lanes 4r to 4r + 3 of row q.
void gatherQuads(const Quad* record, uint32_t r, uint32_t quads, float (*rows)[kRowFloats]) {
    // Each write covers 16 bytes at float 4r of a 64-byte-aligned row, so it is 16-byte aligned.
    // It needs 4r + 3 below kRowFloats: for channels the header's static_assert ensures this, and
    // band groups run r from 0 to 7.
    for (uint32_t q = 0; q < quads; ++q) *reinterpret_cast<Quad*>(&rows[q][4 * r]) = record[q];
}

void scatterQuads(const float (*rows)[kRowFloats], uint32_t r, uint32_t quads, Quad* record) {
    for (uint32_t q = 0; q < quads; ++q) record[q] = *reinterpret_cast<const Quad*>(&rows[q][4 * r]);
}

}  // namespace

void gatherChannels(const ChannelRecord* channels, ChannelBank& bank) {
    for (uint32_t c = 0; c < kChannelCount; ++c) gatherQuads(&channels[c].pitch, c, kChannelRows, bank.rows);
}

void scatterChannels(const ChannelBank& bank, ChannelRecord* channels) {
    for (uint32_t c = 0; c < kChannelCount; ++c) scatterQuads(bank.rows, c, kChannelRows, &channels[c].pitch);
}

void gatherBands(const VocoderBus* buses, BandBank& bank) {
    // Group 4b + g puts bus A's groups in lanes 0-15 and bus B's in lanes 16-31.
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t g = 0; g < 4; ++g) gatherQuads(&buses[b].groups[g].toneWeightReal, 4 * b + g, kBandRows, bank.rows);
}

void scatterBands(const BandBank& bank, VocoderBus* buses) {
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t g = 0; g < 4; ++g) scatterQuads(bank.rows, 4 * b + g, kBandRows, &buses[b].groups[g].toneWeightReal);
}

void gatherReverb(const Reverb& reverb, ReverbBank& bank) {
    // Any lane with a wrapping tap clears olderIsLastNewer. lastNewerKept starts false because no
    // sample has run since the gather.
    bank.olderIsLastNewer = true;
    bank.lastNewerKept = false;
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        const ReverbUnit& unit = reverb.units[u];
        // The taps' whole rows and weights, as each sample works them out.
        const __m128i whole = _mm_cvttps_epi32(reinterpret_cast<__m128>(unit.delayTimes));
        const Quad older = unit.delayTimes - reinterpret_cast<Quad>(_mm_cvtepi32_ps(whole));
        const Quad newer = 1.0f - older;
        alignas(16) int32_t wholeRows[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(wholeRows), whole);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t lane = 4 * u + k;
            bank.highpass[lane] = unit.highpassSmoother.value[k];
            bank.lowpass[lane] = unit.lowpassSmoother.value[k];
            bank.highpassCoefficient[lane] = unit.highpassSmoother.coefficient[k];
            bank.lowpassCoefficient[lane] = unit.lowpassSmoother.coefficient[k];
            bank.feedbackGains[lane] = unit.feedbackGains[k];
            bank.olderWeight[lane] = older[k];
            bank.newerWeight[lane] = newer[k];
            // Shifting by 4 multiplies by the 16 bytes of a row; whole 5 becomes 80.
            bank.rowBytes[lane] = static_cast<int32_t>(static_cast<uint32_t>(wholeRows[k]) << 4);
            // A masked offset of zero is a whole delay the line's length wraps onto the write row,
            // so the flag is cleared for the whole bank.
            if ((static_cast<uint32_t>(bank.rowBytes[lane]) & unit.line.byteMask) == 0) bank.olderIsLastNewer = false;
            // The unsigned subtraction measures each unit's storage from the first unit's base,
            // and 4k selects the element.
            bank.elementBytes[lane] = static_cast<int32_t>(static_cast<uint32_t>(unit.line.base - reverb.units[0].line.base) + 4 * k);
        }
    }
}

// Only the smoother values are written back; coefficients, gains and tap data in the records are
// left as they were.
void scatterReverb(const ReverbBank& bank, Reverb& reverb) {
    for (uint32_t u = 0; u < kReverbUnits; ++u) {
        for (uint32_t k = 0; k < 4; ++k) {
            reverb.units[u].highpassSmoother.value[k] = bank.highpass[4 * u + k];
            reverb.units[u].lowpassSmoother.value[k] = bank.lowpass[4 * u + k];
        }
    }
}

void takeMutes(const SendMutes& mutes, ChannelBank& channels, BandBank& bands) {
    uint32_t channelBits[kRowFloats] = {};
    uint32_t bandBits[kRowFloats] = {};
    // With no mute set, both rows are copied as zeros.
    if (mutes.anyMuted != 0) {
        for (uint32_t lane = 0; lane < kChannelLanes; ++lane) {
            channelBits[lane] = static_cast<uint32_t>(mutes.lanes[lane / 4][lane % 4]);
        }
        // lane / 16 gives bus 0 for lanes 0-15 and bus 1 for lanes 16-31.
        for (uint32_t lane = 0; lane < kBandLanes; ++lane) bandBits[lane] = mutes.buses[lane / 16];
    }
    // memcpy keeps the raw bit patterns, and the whole 32-lane arrays are copied, so lanes past
    // kChannelLanes stay zero.
    std::memcpy(channels.muted, channelBits, sizeof channelBits);
    std::memcpy(bands.muted, bandBits, sizeof bandBits);
}
