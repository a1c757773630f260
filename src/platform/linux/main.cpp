// The player for Linux: plays the built-in song on ALSA's default device.
#include "platform/linux/linux_platform.h"
#include "player/start_player.h"
#include "song/song_image.h"

int main() {
    static LinuxPlatform platform;
    installTerminalRestore();
    startPlayer(platform, embeddedSong());
}
