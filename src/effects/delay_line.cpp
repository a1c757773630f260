#include "effects/delay_line.h"

namespace {

float rowElement(const DelayLine& line, uint32_t offset, int k) {
    return reinterpret_cast<const float*>(line.base + (offset & line.byteMask))[k];
}

}  // namespace

void writeDelayRow(DelayLine& line, Quad row) {
    *reinterpret_cast<Quad*>(line.base + line.writeOffset) = row;
    line.writeOffset = (line.writeOffset - 16u) & line.byteMask;
}

Quad readDelayTaps(const DelayLine& line, Quad delays) {
    // One truncation per tap gives the whole rows back and the weight of the
    // older neighbour; the masked offsets make any delay address the ring.
    const QuadBits whole = reinterpret_cast<QuadBits>(_mm_cvttps_epi32(reinterpret_cast<__m128>(delays)));
    const Quad fraction = delays - __builtin_convertvector(whole, Quad);
    Quad newer;
    Quad older;
    for (int k = 0; k < 4; ++k) {
        const uint32_t offset = static_cast<uint32_t>(whole[k]) * 16u + line.writeOffset;
        newer[k] = rowElement(line, offset, k);
        older[k] = rowElement(line, offset + 16u, k);
    }
    return fraction * older + (1.0f - fraction) * newer;
}
