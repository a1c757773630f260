#!/usr/bin/env bash
# Sets up, builds and plays the song on this machine's default audio device.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONGPLAYER_TESTS=OFF
cmake --build build/release -j"$(nproc)"
exec build/release/player
