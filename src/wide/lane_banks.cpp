#include "wide/lane_banks.h"

namespace {

// Record r's Quad q is lanes 4r to 4r + 3 of row q.
void gatherQuads(const Quad* record, uint32_t r, uint32_t quads, float (*rows)[kRowFloats]) {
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

void gatherBands(const VocoderBus& busA, const VocoderBus& busB, BandBank& bank) {
    for (uint32_t g = 0; g < 4; ++g) {
        gatherQuads(&busA.groups[g].toneWeightReal, g, kBandRows, bank.rows);
        gatherQuads(&busB.groups[g].toneWeightReal, 4 + g, kBandRows, bank.rows);
    }
}

void scatterBands(const BandBank& bank, VocoderBus& busA, VocoderBus& busB) {
    for (uint32_t g = 0; g < 4; ++g) {
        scatterQuads(bank.rows, g, kBandRows, &busA.groups[g].toneWeightReal);
        scatterQuads(bank.rows, 4 + g, kBandRows, &busB.groups[g].toneWeightReal);
    }
}
