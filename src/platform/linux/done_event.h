#pragma once
// An auto-reset event: the device thread signals it when it has finished a
// buffer; a wait that sees it signalled clears it.
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct DoneEvent {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

void signalEvent(DoneEvent& event);
void resetEvent(DoneEvent& event);
// Returns when the event is signalled (clearing it) or after the time-out.
void waitForEvent(DoneEvent& event, uint32_t milliseconds);
