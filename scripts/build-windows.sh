#!/usr/bin/env bash
# Cross-builds the Windows player with mingw-w64: build/windows/player.exe.
# The song image comes from a native build (the song compiler runs here).
# Usage: scripts/build-windows.sh [NATIVE_BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
source scripts/compiler-cache.sh
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DSONGPLAYER_TESTS=OFF "${cache_args[@]}"
fi
cmake --build "$native" --target embedded_song -j"$(nproc)"
cmake -S . -B build/windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-toolchain.cmake \
  -DSONG_IMAGE="$(realpath "$native/song.sgim")" -DSONGPLAYER_TESTS=OFF "${cache_args[@]}"
cmake --build build/windows --target player -j"$(nproc)"
echo "built build/windows/player.exe"
