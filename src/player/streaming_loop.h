#pragma once
#include "platform/platform.h"

// With the device open: queues both buffers, then refills and requeues each
// buffer the device finishes, drawing one console frame per buffer, until
// the song has ended; drains the last buffer, closes the device and exits.
[[noreturn]] void streamSong(Platform& platform);
