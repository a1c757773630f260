#pragma once
// The wave-out device over ALSA's default PCM. A device thread plays the
// queued buffers in order; after each it sets the header's done flag and
// signals the event, as a wave-out device does.
#include <alsa/asoundlib.h>
#include <pthread.h>

#include <cstdint>

#include "platform/linux/done_event.h"
#include "platform/platform.h"

struct AlsaWaveDevice {
    snd_pcm_t* pcm = nullptr;
    DoneEvent* doneEvent = nullptr;
    uint32_t frameBytes = 0;
    pthread_t thread{};
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t queueChanged = PTHREAD_COND_INITIALIZER;
    // The queued buffers in order, linked through their lpNext, which the
    // real API also keeps for the device.
    WaveHeader* queueFirst = nullptr;
    WaveHeader* queueLast = nullptr;
    bool closing = false;
    // A cut asked for (requestWaveCut), and one made and not yet taken
    // (takeWaveCut) with the buffer that was playing and its frames that
    // went to ALSA.
    bool cutting = false;
    bool cutMade = false;
    const WaveHeader* cutHeader = nullptr;
    uint32_t cutFrames = 0;
};

// Result codes, with the values of the real API.
constexpr uint32_t kWaveNoError = 0;
constexpr uint32_t kWaveDeviceError = 2;      // no device, or it refuses the format
constexpr uint32_t kWaveStillPlaying = 33;
constexpr uint32_t kWaveUnprepared = 34;

// ALSA's own buffer behind the two buffers of the player.
constexpr unsigned kPlayerLatencyMicroseconds = 100000;

uint32_t openWaveDevice(AlsaWaveDevice& device, const WaveFormat& format, DoneEvent& doneEvent,
                        unsigned latencyMicroseconds = kPlayerLatencyMicroseconds);
uint32_t prepareWaveHeader(WaveHeader& header);
uint32_t writeWaveHeader(AlsaWaveDevice& device, WaveHeader& header);
uint32_t unprepareWaveHeader(WaveHeader& header);
// Asks the device thread to stop handing the queued buffers to ALSA (what
// ALSA holds still plays) and to mark them all done; it does so within a
// few milliseconds of sound, and signals the done event.
void requestWaveCut(AlsaWaveDevice& device);
// Once the cut is made: true, with the buffer that was playing (null when
// none was) and the number of its frames that went to ALSA.
bool takeWaveCut(AlsaWaveDevice& device, const WaveHeader*& playing, uint32_t& framesPlayed);
// Plays what is queued to its end, then releases the device.
uint32_t closeWaveDevice(AlsaWaveDevice& device);
