#!/usr/bin/env bash
# Sets up, builds and plays the song on this machine's default audio device.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONGPLAYER_TESTS=OFF
cmake --build build/release -j"$(nproc)"
# The player's one word on failure is "error:povw" when it cannot open the
# default audio device (it exits with 0 whatever happens), so say beforehand
# what that would mean where the system lists no sound card. A sound server
# may still take the sound, so the player runs all the same.
if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  echo "play.sh: this machine lists no sound card (/proc/asound/cards); if the player prints error:povw," \
    "it could not open the default audio device: build/release/songtool render -o song.wav writes what it plays" >&2
fi
exec build/release/player
