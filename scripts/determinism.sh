#!/usr/bin/env bash
# The render must not depend on the build type: a Debug and a Release build
# of songtool render the built-in song to identical bytes.
# Usage: scripts/determinism.sh [RELEASE_BUILD_DIR]
#   An existing Release build (e.g. build/test) is reused when given;
#   otherwise one is made in build/determinism/Release.
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:-build/determinism/Release}
debug=build/determinism/Debug
source scripts/compiler-cache.sh
[ -f "$release/CMakeCache.txt" ] ||
  cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DSONGPLAYER_TESTS=OFF "${cache_args[@]}" >/dev/null
[ -f "$debug/CMakeCache.txt" ] ||
  cmake -S . -B "$debug" -DCMAKE_BUILD_TYPE=Debug -DSONGPLAYER_TESTS=OFF -DSONGPLAYER_WEB_PAGE=OFF "${cache_args[@]}" >/dev/null
cmake --build "$release" -j2 --target songtool >/dev/null
cmake --build "$debug" -j2 --target songtool >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$debug/songtool" render --raw -o "$out/debug.raw" 2>/dev/null
"$release/songtool" render --raw -o "$out/release.raw" 2>/dev/null
if cmp -s "$out/debug.raw" "$out/release.raw"; then
  echo "determinism: Debug and Release renders are identical ($(stat -c %s "$out/debug.raw") bytes, sha256 $(sha256sum <"$out/release.raw" | cut -c1-16)...)"
else
  echo "determinism: Debug and Release renders differ: $(cmp "$out/debug.raw" "$out/release.raw" | head -1)" >&2
  exit 1
fi
