#!/usr/bin/env bash
# The render must not depend on the build type: a Debug and a Release build
# of songtool render the built-in song to identical bytes.
# Usage: scripts/determinism.sh [BUILD_ROOT]   (default build/determinism)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/determinism}
for type in Debug Release; do
  cmake -S . -B "$root/$type" -G Ninja -DCMAKE_BUILD_TYPE=$type -DSONGPLAYER_TESTS=OFF >/dev/null
  cmake --build "$root/$type" -j2 --target songtool >/dev/null
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/Debug/songtool" render --raw -o "$out/debug.raw" 2>/dev/null
"$root/Release/songtool" render --raw -o "$out/release.raw" 2>/dev/null
if cmp -s "$out/debug.raw" "$out/release.raw"; then
  echo "determinism: Debug and Release renders are identical ($(stat -c %s "$out/debug.raw") bytes, sha256 $(sha256sum <"$out/release.raw" | cut -c1-16)...)"
else
  echo "determinism: Debug and Release renders differ: $(cmp "$out/debug.raw" "$out/release.raw" | head -1)" >&2
  exit 1
fi
