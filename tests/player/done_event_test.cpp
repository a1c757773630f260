// The Linux player's done event: auto-reset, with a time-out on the
// monotonic clock, woken from the device thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/linux/done_event.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds a wait of the given time-out took.
long long timedWait(DoneEvent& event, uint32_t milliseconds) {
    const auto start = Clock::now();
    waitForEvent(event, milliseconds);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(DoneEvent, ASignalEndsOneWaitAtOnceAndIsThenCleared) {
    DoneEvent event;
    signalEvent(event);
    EXPECT_LT(timedWait(event, 10000), 5000);
    // Taken by the first wait: the next one runs to its time-out.
    EXPECT_GE(timedWait(event, 30), 29);
}

TEST(DoneEvent, ResetClearsASignal) {
    DoneEvent event;
    signalEvent(event);
    resetEvent(event);
    EXPECT_GE(timedWait(event, 30), 29);
}

TEST(DoneEvent, TimeOutsPastAWholeSecondEndOnTime) {
    // 1,990 ms carries the nanoseconds over into the seconds of the deadline.
    DoneEvent event;
    const long long took = timedWait(event, 1990);
    EXPECT_GE(took, 1989);
    EXPECT_LT(took, 6000);
}

TEST(DoneEvent, AnotherThreadWakesAWaiter) {
    DoneEvent event;
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signalEvent(event);
    });
    EXPECT_LT(timedWait(event, 20000), 10000);
    device.join();
}

}  // namespace
