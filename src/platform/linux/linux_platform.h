#pragma once
// The player's calls on Linux: ALSA for the device, a condition-variable
// event, the terminal for the console.
#include "platform/linux/alsa_wave_device.h"
#include "platform/linux/done_event.h"
#include "platform/linux/terminal_console.h"
#include "platform/platform.h"

class LinuxPlatform : public Platform {
public:
    void* getStdOutputHandle() override;
    void writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) override;
    Console& console() override { return console_; }

    void* createEvent() override { return &event_; }
    void resetEvent(void* event) override;
    void waitForEvent(void* event, uint32_t milliseconds) override;
    void closeHandle(void*) override {}

    uint32_t waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) override;
    uint32_t waveOutPrepareHeader(void* device, WaveHeader& header) override;
    uint32_t waveOutWrite(void* device, WaveHeader& header) override;
    uint32_t waveOutUnprepareHeader(void* device, WaveHeader& header) override;
    uint32_t waveOutClose(void* device) override;
    // ALSA's buffer for the device opened next.
    void setLatency(unsigned microseconds) { latency_ = microseconds; }
    // What songtool play adds: the queued buffers stopped at once
    // (requestWaveCut, takeWaveCut).
    void waveOutCut(void* device);
    bool waveOutCutMade(void* device, const WaveHeader*& playing, uint32_t& framesPlayed);

    [[noreturn]] void exitProcess(uint32_t code) override;

private:
    TerminalConsole console_;
    DoneEvent event_;
    AlsaWaveDevice device_;
    unsigned latency_ = kPlayerLatencyMicroseconds;
};
