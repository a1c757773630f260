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

void gatherBands(const VocoderBus* buses, BandBank& bank) {
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t g = 0; g < 4; ++g) gatherQuads(&buses[b].groups[g].toneWeightReal, 4 * b + g, kBandRows, bank.rows);
}

void scatterBands(const BandBank& bank, VocoderBus* buses) {
    for (uint32_t b = 0; b < 2; ++b)
        for (uint32_t g = 0; g < 4; ++g) scatterQuads(bank.rows, 4 * b + g, kBandRows, &buses[b].groups[g].toneWeightReal);
}
