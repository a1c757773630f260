#include "platform/linux/alsa_wave_device.h"

#include <malloc.h>

namespace {

// The player reads the flags from its own thread while the device thread
// changes them.
uint32_t loadFlags(const WaveHeader& header) { return __atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE); }

void setFlags(WaveHeader& header, uint32_t set, uint32_t clear) {
    const uint32_t flags = loadFlags(header);
    __atomic_store_n(&header.dwFlags, (flags & ~clear) | set, __ATOMIC_RELEASE);
}

// A buffer goes to ALSA in pieces this long, so that a cut takes effect soon.
constexpr snd_pcm_uframes_t kPieceFrames = 256;

// Hands one buffer to ALSA, recovering from underruns (the loop may be late
// now and then; the sound then has a gap and goes on), until it is all
// written or a cut is asked for. Returns the frames written.
uint32_t playBuffer(AlsaWaveDevice& device, const WaveHeader& header) {
    const char* data = header.lpData;
    const snd_pcm_uframes_t frames = header.dwBufferLength / device.frameBytes;
    snd_pcm_uframes_t framesLeft = frames;
    while (framesLeft > 0 && !__atomic_load_n(&device.cutting, __ATOMIC_ACQUIRE)) {
        const snd_pcm_sframes_t written = snd_pcm_writei(device.pcm, data, framesLeft < kPieceFrames ? framesLeft : kPieceFrames);
        if (written < 0) {
            if (snd_pcm_recover(device.pcm, static_cast<int>(written), 1) < 0) break;
            continue;
        }
        data += written * device.frameBytes;
        framesLeft -= static_cast<snd_pcm_uframes_t>(written);
    }
    return static_cast<uint32_t>(frames - framesLeft);
}

// Marks a buffer played and tells the player.
void finish(AlsaWaveDevice& device, WaveHeader& header) {
    setFlags(header, kHeaderDone, kHeaderInQueue);
    signalEvent(*device.doneEvent);
}

void* runDevice(void* argument) {
    AlsaWaveDevice& device = *static_cast<AlsaWaveDevice*>(argument);
    pthread_mutex_lock(&device.mutex);
    for (;;) {
        while (!device.closing && device.queueFirst == nullptr) pthread_cond_wait(&device.queueChanged, &device.mutex);
        WaveHeader* header = device.queueFirst;
        if (header == nullptr) break;
        pthread_mutex_unlock(&device.mutex);
        const uint32_t played = playBuffer(device, *header);
        pthread_mutex_lock(&device.mutex);
        if (device.cutting) {
            device.cutHeader = header;
            device.cutFrames = played;
            for (WaveHeader* h = header; h != nullptr; h = h->lpNext) finish(device, *h);
            device.queueFirst = device.queueLast = nullptr;
            __atomic_store_n(&device.cutting, false, __ATOMIC_RELEASE);
            device.cutMade = true;
            continue;
        }
        device.queueFirst = header->lpNext;
        if (device.queueFirst == nullptr) device.queueLast = nullptr;
        finish(device, *header);
    }
    pthread_mutex_unlock(&device.mutex);
    return nullptr;
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

uint32_t openWaveDevice(AlsaWaveDevice& device, const WaveFormat& format, DoneEvent& doneEvent,
                        unsigned latencyMicroseconds) {
    // A missing device is reported by the open's result alone, not by
    // ALSA's messages on stderr.
    snd_lib_error_set_handler(ignoreAlsaMessage);
    if (format.wFormatTag != 1 || format.wBitsPerSample != 16) return kWaveDeviceError;
    if (snd_pcm_open(&device.pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return kWaveDeviceError;
    if (snd_pcm_set_params(device.pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           format.nChannels, format.nSamplesPerSec, 1, latencyMicroseconds) < 0) {
        snd_pcm_close(device.pcm);
        device.pcm = nullptr;
        return kWaveDeviceError;
    }
    // The open parsed the system's whole configuration into a tree ALSA
    // keeps for later opens; the device no longer needs it. Freeing it and
    // handing the freed heap back to the system keeps the ~70 KB it held
    // out of the resident memory the player has while it plays.
    snd_config_update_free_global();
    malloc_trim(0);
    device.doneEvent = &doneEvent;
    device.frameBytes = format.nBlockAlign;
    device.closing = false;
    if (pthread_create(&device.thread, nullptr, runDevice, &device) != 0) {
        snd_pcm_close(device.pcm);
        device.pcm = nullptr;
        return kWaveDeviceError;
    }
    return kWaveNoError;
}

uint32_t prepareWaveHeader(WaveHeader& header) {
    setFlags(header, kHeaderPrepared, 0);
    return kWaveNoError;
}

uint32_t writeWaveHeader(AlsaWaveDevice& device, WaveHeader& header) {
    const uint32_t flags = loadFlags(header);
    if (!(flags & kHeaderPrepared)) return kWaveUnprepared;
    if (flags & kHeaderInQueue) return kWaveStillPlaying;
    setFlags(header, kHeaderInQueue, kHeaderDone);
    header.lpNext = nullptr;
    pthread_mutex_lock(&device.mutex);
    if (device.queueLast != nullptr) {
        device.queueLast->lpNext = &header;
    } else {
        device.queueFirst = &header;
    }
    device.queueLast = &header;
    pthread_mutex_unlock(&device.mutex);
    pthread_cond_signal(&device.queueChanged);
    return kWaveNoError;
}

uint32_t unprepareWaveHeader(WaveHeader& header) {
    if (loadFlags(header) & kHeaderInQueue) return kWaveStillPlaying;
    setFlags(header, 0, kHeaderPrepared);
    return kWaveNoError;
}

void requestWaveCut(AlsaWaveDevice& device) {
    pthread_mutex_lock(&device.mutex);
    if (device.queueFirst != nullptr) {
        __atomic_store_n(&device.cutting, true, __ATOMIC_RELEASE);
    } else if (!device.cutMade) {
        // A cut made and not yet taken keeps what it found: a second one
        // asked for meanwhile finds nothing queued.
        device.cutMade = true;
        device.cutHeader = nullptr;
        device.cutFrames = 0;
    }
    pthread_mutex_unlock(&device.mutex);
}

bool takeWaveCut(AlsaWaveDevice& device, const WaveHeader*& playing, uint32_t& framesPlayed) {
    pthread_mutex_lock(&device.mutex);
    const bool made = device.cutMade;
    if (made) {
        playing = device.cutHeader;
        framesPlayed = device.cutFrames;
        device.cutMade = false;
    }
    pthread_mutex_unlock(&device.mutex);
    return made;
}

uint32_t closeWaveDevice(AlsaWaveDevice& device) {
    pthread_mutex_lock(&device.mutex);
    device.closing = true;
    pthread_mutex_unlock(&device.mutex);
    pthread_cond_signal(&device.queueChanged);
    pthread_join(device.thread, nullptr);
    snd_pcm_drain(device.pcm);
    snd_pcm_close(device.pcm);
    device.pcm = nullptr;
    return kWaveNoError;
}
