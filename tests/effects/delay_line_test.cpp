#include <gtest/gtest.h>

#include "effects/delay_line.h"

namespace {

// A ring of 16 rows: small enough to wrap within a few writes.
struct SmallRing {
    alignas(16) uint8_t storage[256] = {};
    DelayLine line{storage, 0xFF, 0};

    float element(uint32_t offset, int k) const { return reinterpret_cast<const float*>(storage + offset)[k]; }
};

TEST(DelayLine, WritesRunDownwardsFromOffsetZeroAndWrap) {
    SmallRing ring;
    const uint32_t expectedOffsets[] = {0, 240, 224, 208};
    for (int i = 0; i < 4; ++i) {
        const uint32_t offset = ring.line.writeOffset;
        EXPECT_EQ(offset, expectedOffsets[i]) << "write " << i;
        writeDelayRow(ring.line, splat(static_cast<float>(i + 1)));
        EXPECT_EQ(ring.element(offset, 3), static_cast<float>(i + 1));
    }
}

TEST(DelayLine, TapsReadWholeAndFractionalDelaysPerElement) {
    SmallRing ring;
    // Row i (1 to 10) holds 100k + i in element k; row 10 is the newest.
    for (int i = 1; i <= 10; ++i) {
        const float v = static_cast<float>(i);
        writeDelayRow(ring.line, Quad{v, 100 + v, 200 + v, 300 + v});
    }
    struct Case {
        Quad delays;
        Quad expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {10, 109, 208, 307}},                          // whole delays: the rows themselves
        {{1.25f, 2.5f, 3.75f, 9}, {9.75f, 108.5f, 207.25f, 302}},      // fractions weight the older row
        {{10, 11, 15, 16}, {1, 0, 0, 0}},                             // rows not yet written are zero
        {{17, 18, 26, 10.5f}, {10, 109, 201, 150.5f}},                  // delays past the ring wrap
    };
    for (const Case& c : cases) {
        const Quad taps = readDelayTaps(ring.line, c.delays);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(taps[k], c.expected[k]) << "delay " << c.delays[k];
    }
}

}  // namespace
