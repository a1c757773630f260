// What the device gets and what the console shows, for songs of known
// length, on devices that finish at once or in real time.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "player/player_context.h"
#include "player_fixture.h"

namespace {

using Finish = FakePlatform::Finish;

// The frames of a song rendered straight through fillBuffer, buffer by
// buffer, until it reports the end (or a bound, for a song that never ends).
std::vector<std::vector<uint8_t>> renderBuffers(const SongView& song) {
    const auto engine = std::make_unique<Engine>();
    startEngine(*engine, song);
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint8_t> buffer(kBufferBytes);
    while (buffers.size() < 100 && fillBuffer(*engine, reinterpret_cast<uint32_t*>(buffer.data()), kBufferBytes) != 0) {
        buffers.push_back(buffer);
    }
    return buffers;
}

struct LengthCase {
    uint32_t ticks;
    uint32_t buffers;  // queued in all
};

TEST(StreamingLoop, QueuesTheRenderedBuffersInOrderAndDrawsOneFrameLess) {
    // The last track ends at sample ticks * 1,378; the buffer holding that
    // sample is the last one played in full.
    const LengthCase cases[] = {
        {0, 2},    // ends before the first frame: buffer B stays silent
        {6, 2},    // 8,268: inside the first buffer
        {7, 2},    // 9,646: inside the second buffer
        {13, 3},   // 17,914: just past the second buffer's end (17,632)
        {64, 11},  // 88,192: inside the eleventh buffer
    };
    for (const LengthCase& c : cases) {
        for (Finish finish : {Finish::AtOnce, Finish::InRealTime}) {
            SCOPED_TRACE(testing::Message() << c.ticks << " ticks, finish " << int(finish));
            const SongTables tables = songOfTicks(c.ticks);
            std::vector<std::vector<uint8_t>> expected = renderBuffers(tables.view());
            if (expected.size() == 1) expected.push_back(std::vector<uint8_t>(kBufferBytes, 0));

            FakePlatform platform;
            platform.finish = finish;
            platform.writeLimit = 100;
            EXPECT_EQ(playOn(platform, tables.view()), 0u);
            EXPECT_EQ(platform.queued.size(), c.buffers);
            EXPECT_TRUE(platform.queued == expected) << "the device got other frames than the render";
            EXPECT_EQ(platform.fakeConsole.queries, c.buffers - 1) << "frames drawn";
            EXPECT_EQ(platform.finished, c.buffers) << "every queued buffer plays to its end";
            // A buffer already finished is taken without waiting.
            EXPECT_EQ(platform.waits, finish == Finish::AtOnce ? 0u : c.buffers - 1);
            EXPECT_TRUE(platform.output.empty());
            EXPECT_TRUE(platform.deviceClosed);
            EXPECT_TRUE(platform.eventClosed);
            EXPECT_TRUE(platform.faults.empty()) << platform.faults.front();
        }
    }
}

}  // namespace
