#include "player/start_player.h"

#include "player/fail_with_code.h"
#include "player/player_context.h"
#include "player/streaming_loop.h"

void startPlayer(Platform& platform, const SongView& song) {
    // The engine is zero, as static memory is when the program starts; it
    // is not cleared again, so that its delay lines stay out of resident
    // memory while opening the device parses the sound system's
    // configuration. startZeroEngine sets flush-to-zero and sets up every
    // part; the console handle is fetched after it rather than before, which
    // nothing can observe since the engine never touches the console.
    startZeroEngine(gContext.engine, song);
    gContext.stdoutHandle = platform.getStdOutputHandle();
    gContext.doneEvent = platform.createEvent();
    if (gContext.doneEvent == nullptr) failWithCode(platform, kNoEventCode);
    if (platform.waveOutOpen(&gContext.waveDevice, kWaveFormat, gContext.doneEvent) != 0) {
        failWithCode(platform, kNoDeviceCode);
    }
    streamSong(platform);
}
