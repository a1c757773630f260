#include "platform/linux/done_event.h"

#include <chrono>

void signalEvent(DoneEvent& event) {
    {
        std::lock_guard<std::mutex> lock(event.mutex);
        event.signalled = true;
    }
    event.changed.notify_one();
}

void resetEvent(DoneEvent& event) {
    std::lock_guard<std::mutex> lock(event.mutex);
    event.signalled = false;
}

void waitForEvent(DoneEvent& event, uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(event.mutex);
    event.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return event.signalled; });
    event.signalled = false;
}
