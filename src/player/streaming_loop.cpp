#include "player/streaming_loop.h"

#include "player/fail_with_code.h"
#include "player/player_context.h"
#include "visual/frame_composer.h"

namespace {

constexpr uint32_t kDeviceTimeoutMs = 5000;

WaveHeader& currentHeader() { return *gContext.currentHeader; }
WaveHeader& nextHeader() { return *gContext.nextHeader; }

void setUpHeader(WaveHeader& header, uint32_t* buffer) {
    header.lpData = reinterpret_cast<char*>(buffer);
    header.dwBufferLength = kBufferBytes;
    header.dwFlags = 0;
}

bool currentIsDone(Platform& platform) {
    return (platform.readHeaderFlags(currentHeader()) & kHeaderDone) != 0;
}

void queueNext(Platform& platform) {
    platform.waveOutPrepareHeader(gContext.waveDevice, nextHeader());
    if (platform.waveOutWrite(gContext.waveDevice, nextHeader()) != 0) {
        failWithCode(platform, kBufferLostCode);
    }
}

void swapBuffers() {
    uint32_t* buffer = gContext.currentBuffer;
    gContext.currentBuffer = gContext.nextBuffer;
    gContext.nextBuffer = buffer;
    WaveHeader* header = gContext.currentHeader;
    gContext.currentHeader = gContext.nextHeader;
    gContext.nextHeader = header;
}

}  // namespace

void streamSong(Platform& platform) {
    PlayerContext& c = gContext;
    setUpHeader(c.waveHeaderA, c.audioBufferA);
    setUpHeader(c.waveHeaderB, c.audioBufferB);
    c.currentBuffer = c.audioBufferA;
    c.nextBuffer = c.audioBufferB;
    c.currentHeader = &c.waveHeaderA;
    c.nextHeader = &c.waveHeaderB;

    // Both buffers are queued even if the song ends in the first. A failed
    // first write shows later, as a buffer that never finishes.
    fillBuffer(gContext.engine, gContext.currentBuffer, kBufferBytes);
    fillBuffer(gContext.engine, gContext.nextBuffer, kBufferBytes);
    platform.waveOutPrepareHeader(gContext.waveDevice, currentHeader());
    platform.waveOutWrite(gContext.waveDevice, currentHeader());
    queueNext(platform);

    for (;;) {
        // Reset before testing: a buffer finished in between signals the
        // event again and the wait returns at once.
        platform.resetEvent(gContext.doneEvent);
        if (!currentIsDone(platform)) {
            platform.waitForEvent(gContext.doneEvent, kDeviceTimeoutMs);
            if (!currentIsDone(platform)) failWithCode(platform, kBufferLostCode);
        }
        platform.waveOutUnprepareHeader(gContext.waveDevice, currentHeader());
        swapBuffers();
        drawScreen(gContext.picture, platform.console(), gContext.engine.song, gContext.engine.synth.noise);
        if (fillBuffer(gContext.engine, gContext.nextBuffer, kBufferBytes) == 0) break;
        queueNext(platform);
    }

    // The last queued buffer plays to its end: its flag is tested again and
    // again, without the event and without sleeping.
    while (!currentIsDone(platform)) {
    }
    platform.waveOutClose(gContext.waveDevice);
    platform.waveOutUnprepareHeader(gContext.waveDevice, currentHeader());
    platform.waveOutUnprepareHeader(gContext.waveDevice, nextHeader());
    platform.closeHandle(gContext.doneEvent);
    exitProcess(platform, 0);
}
