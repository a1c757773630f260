/*
 * Declares the Windows platform: every operation forwards to the matching system call, and the
 * console it hands out shares the output handle fetched by getStdOutputHandle.
 */
#pragma once
// The player's calls on Windows: the real kernel32 and winmm calls.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/windows_console.h"

class WindowsPlatform : public Platform {
public:
    void* getStdOutputHandle() override;
    void writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) override;
    Console& console() override { return console_; }

    void* createEvent() override;
    void resetEvent(void* event) override;
    void waitForEvent(void* event, uint32_t milliseconds) override;
    void closeHandle(void* handle) override;

    uint32_t waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) override;
    uint32_t waveOutPrepareHeader(void* device, WaveHeader& header) override;
    uint32_t waveOutWrite(void* device, WaveHeader& header) override;
    uint32_t waveOutUnprepareHeader(void* device, WaveHeader& header) override;
    uint32_t waveOutClose(void* device) override;

    [[noreturn]] void exitProcess(uint32_t code) override;

private:
    // Its output handle stays null until getStdOutputHandle is called, so that call must come
    // before any drawing.
    WindowsConsole console_;
};
