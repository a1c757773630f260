#pragma once
// An auto-reset event: the device thread signals it when it has finished a
// buffer; a wait that sees it signalled clears it. Plain POSIX threads, so
// that the player needs no C++ runtime.
#include <pthread.h>

#include <cstdint>

struct DoneEvent {
    DoneEvent();
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed;
    bool signalled = false;
};

void signalEvent(DoneEvent& event);
void resetEvent(DoneEvent& event);
// Returns when the event is signalled (clearing it) or after the time-out.
void waitForEvent(DoneEvent& event, uint32_t milliseconds);
