/*
 * Forwards each platform call to its kernel32 or winmm counterpart, converting only the types. The
 * player's WaveHeader is passed to winmm by reinterpreting it as a WAVEHDR, and the static checks
 * below tie that cast to the real layout, so the device updates the very flags the player reads.
 */
#include "platform/windows/windows_platform.h"

#include <mmsystem.h>

#include <cstddef>

// Our header is handed to winmm as its own: the layouts must agree.
static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR));
// Each field the player or the device touches must sit at the same offset, or winmm would read and
// write the wrong bytes.
static_assert(offsetof(WaveHeader, lpData) == offsetof(WAVEHDR, lpData));
static_assert(offsetof(WaveHeader, dwBufferLength) == offsetof(WAVEHDR, dwBufferLength));
static_assert(offsetof(WaveHeader, dwFlags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(WaveHeader, reserved) == offsetof(WAVEHDR, reserved));
static_assert(kHeaderDone == WHDR_DONE && kHeaderPrepared == WHDR_PREPARED && kHeaderInQueue == WHDR_INQUEUE);

namespace {

HWAVEOUT waveOut(void* device) { return static_cast<HWAVEOUT>(device); }
WAVEHDR* waveHeader(WaveHeader& header) { return reinterpret_cast<WAVEHDR*>(&header); }

}  // namespace

void* WindowsPlatform::getStdOutputHandle() {
    // The handle is also stored in the console, whose writes use a null handle until this has run.
    console_.output = GetStdHandle(STD_OUTPUT_HANDLE);
    return console_.output;
}

void WindowsPlatform::writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) {
    DWORD done = 0;
    // done starts at 0, so a failed write reports nothing written.
    WriteFile(handle, bytes, count, &done, nullptr);
    *written = done;
}

// Unnamed, auto-reset and created unsignalled; CreateEventA returns null on failure.
void* WindowsPlatform::createEvent() { return CreateEventA(nullptr, FALSE, FALSE, nullptr); }
void WindowsPlatform::resetEvent(void* event) { ResetEvent(event); }
void WindowsPlatform::waitForEvent(void* event, uint32_t milliseconds) { WaitForSingleObject(event, milliseconds); }
void WindowsPlatform::closeHandle(void* handle) { CloseHandle(handle); }

uint32_t WindowsPlatform::waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) {
    WAVEFORMATEX waveFormat;
    waveFormat.wFormatTag = format.wFormatTag;
    waveFormat.nChannels = format.nChannels;
    waveFormat.nSamplesPerSec = format.nSamplesPerSec;
    waveFormat.nAvgBytesPerSec = format.nAvgBytesPerSec;
    waveFormat.nBlockAlign = format.nBlockAlign;
    waveFormat.wBitsPerSample = format.wBitsPerSample;
    waveFormat.cbSize = format.cbSize;
    // WAVE_MAPPER picks the default device, and CALLBACK_EVENT makes winmm signal doneEvent
    // whenever it finishes a buffer, as well as on open and close.
    return ::waveOutOpen(reinterpret_cast<HWAVEOUT*>(device), WAVE_MAPPER, &waveFormat,
                         reinterpret_cast<DWORD_PTR>(doneEvent), 0, CALLBACK_EVENT);
}

uint32_t WindowsPlatform::waveOutPrepareHeader(void* device, WaveHeader& header) {
    return ::waveOutPrepareHeader(waveOut(device), waveHeader(header), sizeof(WAVEHDR));
}

uint32_t WindowsPlatform::waveOutWrite(void* device, WaveHeader& header) {
    return ::waveOutWrite(waveOut(device), waveHeader(header), sizeof(WAVEHDR));
}

uint32_t WindowsPlatform::waveOutUnprepareHeader(void* device, WaveHeader& header) {
    return ::waveOutUnprepareHeader(waveOut(device), waveHeader(header), sizeof(WAVEHDR));
}

uint32_t WindowsPlatform::waveOutClose(void* device) { return ::waveOutClose(waveOut(device)); }

void WindowsPlatform::exitProcess(uint32_t code) { ExitProcess(code); }
