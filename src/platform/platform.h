#pragma once
// The operating-system calls the player makes, one operation per call of its
// algorithm. Windows implements them with the real kernel32 and winmm calls,
// Linux with ALSA and the terminal, and the tests with a scripted fake.
#include <cstdint>

#include "visual/console.h"

// The wave format handed to the device, field for field as the real API
// declares it.
struct WaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

// A buffer header laid out exactly as the real API's, so the Windows layer
// hands it to the device unchanged. The player writes lpData,
// dwBufferLength and dwFlags once before first use; afterwards only the
// platform changes it.
struct WaveHeader {
    char* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    WaveHeader* lpNext;
    uintptr_t reserved;
};

// dwFlags bits, with the values of the real API.
constexpr uint32_t kHeaderDone = 0x01;
constexpr uint32_t kHeaderPrepared = 0x02;
constexpr uint32_t kHeaderInQueue = 0x10;

class Platform {
public:
    virtual ~Platform() = default;

    // The console output handle; also the target of failure messages.
    virtual void* getStdOutputHandle() = 0;
    virtual void writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) = 0;
    // The console the picture is drawn on.
    virtual Console& console() = 0;

    // An unnamed auto-reset event, not signalled; null when refused.
    virtual void* createEvent() = 0;
    virtual void resetEvent(void* event) = 0;
    virtual void waitForEvent(void* event, uint32_t milliseconds) = 0;
    virtual void closeHandle(void* handle) = 0;

    // Opens the default device; the device signals doneEvent whenever it has
    // finished a buffer. Returns 0 on success.
    virtual uint32_t waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) = 0;
    virtual uint32_t waveOutPrepareHeader(void* device, WaveHeader& header) = 0;
    virtual uint32_t waveOutWrite(void* device, WaveHeader& header) = 0;
    virtual uint32_t waveOutUnprepareHeader(void* device, WaveHeader& header) = 0;
    virtual uint32_t waveOutClose(void* device) = 0;
    // dwFlags as the device has left it, read afresh from memory every time:
    // the device changes it from its own thread.
    virtual uint32_t readHeaderFlags(const WaveHeader& header) {
        return __atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE);
    }

    [[noreturn]] virtual void exitProcess(uint32_t code) = 0;
};

// Ends the process through the platform. The compiler cannot see through a
// virtual call that it never returns, so this says it.
[[noreturn]] inline void exitProcess(Platform& platform, uint32_t code) {
    platform.exitProcess(code);
    __builtin_unreachable();
}
