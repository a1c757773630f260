/*
 * Maps the Platform calls onto the terminal, the DoneEvent and the single ALSA device the object
 * holds.
 */
#include "platform/linux/linux_platform.h"

#include <unistd.h>

#include <cstdint>

namespace {

// A handle carries a descriptor number in the pointer value itself, as getStdOutputHandle makes
// it.
int descriptorOf(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

void* LinuxPlatform::getStdOutputHandle() { return reinterpret_cast<void*>(intptr_t{STDOUT_FILENO}); }

// A failed write is reported as 0 bytes written.
void LinuxPlatform::writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) {
    // A message goes to the screen the user started from, not to the picture.
    leaveTerminalPictureMode();
    const ssize_t result = ::write(descriptorOf(handle), bytes, count);
    *written = result > 0 ? static_cast<uint32_t>(result) : 0;
}

void LinuxPlatform::resetEvent(void* event) { ::resetEvent(*static_cast<DoneEvent*>(event)); }

void LinuxPlatform::waitForEvent(void* event, uint32_t milliseconds) {
    ::waitForEvent(*static_cast<DoneEvent*>(event), milliseconds);
}

uint32_t LinuxPlatform::waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) {
    // Each open fills the same device_; the handle is given back only when the open succeeded.
    const uint32_t result = openWaveDevice(device_, format, *static_cast<DoneEvent*>(doneEvent), latency_);
    if (result == kWaveNoError) *device = &device_;
    return result;
}

// Preparing and unpreparing change only the header's flags, so the device handle goes unused.
uint32_t LinuxPlatform::waveOutPrepareHeader(void*, WaveHeader& header) { return prepareWaveHeader(header); }

uint32_t LinuxPlatform::waveOutWrite(void* device, WaveHeader& header) {
    return writeWaveHeader(*static_cast<AlsaWaveDevice*>(device), header);
}

uint32_t LinuxPlatform::waveOutUnprepareHeader(void*, WaveHeader& header) { return unprepareWaveHeader(header); }

void LinuxPlatform::waveOutCut(void* device) { requestWaveCut(*static_cast<AlsaWaveDevice*>(device)); }

bool LinuxPlatform::waveOutCutMade(void* device, const WaveHeader*& playing, uint32_t& framesPlayed) {
    return takeWaveCut(*static_cast<AlsaWaveDevice*>(device), playing, framesPlayed);
}

uint32_t LinuxPlatform::waveOutClose(void* device) { return closeWaveDevice(*static_cast<AlsaWaveDevice*>(device)); }

// The terminal is put back first, as _exit skips atexit handlers and static destructors.
void LinuxPlatform::exitProcess(uint32_t code) {
    restoreTerminal();
    _exit(static_cast<int>(code));
}
