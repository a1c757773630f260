#include "player/start_player.h"

#include "player/audio_buffers.h"
#include "player/engine.h"
#include "player/fail_with_code.h"
#include "player/player_context.h"
#include "player/streaming_loop.h"

void startPlayer(Platform& platform, const SongView& song) {
    // startEngine clears the context, sets flush-to-zero and runs the
    // synthesizer's set-up; the console handle is fetched after it rather
    // than before, which nothing can observe since the engine never touches
    // the console.
    startEngine(song);
    gContext.stdoutHandle = platform.getStdOutputHandle();
    gContext.doneEvent = platform.createEvent();
    if (gContext.doneEvent == nullptr) failWithCode(platform, kNoEventCode);
    if (platform.waveOutOpen(&gContext.waveDevice, kWaveFormat, gContext.doneEvent) != 0) {
        failWithCode(platform, kNoDeviceCode);
    }
    streamSong(platform);
}
