/*
 * Signals, resets and waits on a DoneEvent, each under its mutex, with time-outs measured on
 * CLOCK_MONOTONIC.
 */
#include "platform/linux/done_event.h"

#include <ctime>

DoneEvent::DoneEvent() {
    // Time-outs run on the monotonic clock, untouched by changes of the date.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &attributes);
    pthread_condattr_destroy(&attributes);
}

void signalEvent(DoneEvent& event) {
    pthread_mutex_lock(&event.mutex);
    event.signalled = true;
    pthread_mutex_unlock(&event.mutex);
    // The flag is set under the mutex and is what the waiter tests, so a signal sent before the
    // wait begins is not lost.
    pthread_cond_signal(&event.changed);
}

void resetEvent(DoneEvent& event) {
    pthread_mutex_lock(&event.mutex);
    event.signalled = false;
    pthread_mutex_unlock(&event.mutex);
}

void waitForEvent(DoneEvent& event, uint32_t milliseconds) {
    timespec deadline;
    // The deadline is absolute: 1500 ms from tv_nsec 800000000 gives +1 s and 1300000000 ns,
    // carried to +2 s and 300000000 ns.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    pthread_mutex_lock(&event.mutex);
    while (!event.signalled) {
        // A time-out or an error ends the wait; signalled is cleared either way.
        if (pthread_cond_timedwait(&event.changed, &event.mutex, &deadline) != 0) break;
    }
    event.signalled = false;
    pthread_mutex_unlock(&event.mutex);
}
