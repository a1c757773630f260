// The player for Windows: plays the built-in song on the default wave device.
#include "platform/windows/windows_platform.h"
#include "player/start_player.h"
#include "song/song_image.h"

int main() {
    static WindowsPlatform platform;
    startPlayer(platform, embeddedSong());
}
