#include "player/start_player.h"

#include "player/fail_with_code.h"
#include "player/player_context.h"
#include "player/streaming_loop.h"

void startPlayer(Platform& platform, const SongView& song) {
    // startEngine clears the engine, sets flush-to-zero and sets up every
    // part; the console handle is fetched after it rather than before, which
    // nothing can observe since the engine never touches the console.
    startEngine(gContext.engine, song);
    gContext.stdoutHandle = platform.getStdOutputHandle();
    gContext.doneEvent = platform.createEvent();
    if (gContext.doneEvent == nullptr) failWithCode(platform, kNoEventCode);
    if (platform.waveOutOpen(&gContext.waveDevice, kWaveFormat, gContext.doneEvent) != 0) {
        failWithCode(platform, kNoDeviceCode);
    }
    streamSong(platform);
}
