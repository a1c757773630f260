#!/usr/bin/env bash
# The render must not depend on the compiler or the operating system:
# songtool built with Clang, and songtool.exe cross-built with mingw-w64 and
# run under Wine, render the built-in song and a few random song images to
# the same bytes as songtool of the given GCC build; and player.exe under
# Wine plays the frames songtool renders. A comparison is skipped,
# with a message, only when its tools are not installed.
# Usage: scripts/same-bytes.sh [GCC_BUILD_DIR]
#   An existing Release build with the tests (e.g. build/test) is reused;
#   the Clang build goes to build/clang, the Windows one to build/windows.
set -euo pipefail
cd "$(dirname "$0")/.."
gcc_build=${1:-build/test}
[ -f "$gcc_build/CMakeCache.txt" ] || cmake -S . -B "$gcc_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$gcc_build" -j2 --target songtool random_images >/dev/null

# What is rendered: a minute of the built-in song, and the first seconds of
# four random images (their songs are long; with this seed all four sound
# from the start).
builtin_seconds=60
image_seconds=4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/songs"
"$gcc_build/random_images" "$out/songs" 4 6
cases=(builtin "$out"/songs/*.sgim)

# render_all NAME COMMAND...: renders every case with songtool COMMAND into
# $out/NAME/, running in $out with paths relative to it (Wine maps them).
render_all() {
  local name=$1
  shift
  mkdir -p "$out/$name"
  for song in "${cases[@]}"; do
    if [ "$song" = builtin ]; then
      (cd "$out" && "$@" render --raw --seconds $builtin_seconds -o "$name/builtin.raw" >/dev/null 2>&1) ||
        echo "same bytes: $name: songtool failed on the built-in song" >&2
    else
      local base
      base=$(basename "$song" .sgim)
      (cd "$out" && "$@" render "songs/$base.sgim" --raw --seconds $image_seconds -o "$name/$base.raw" >/dev/null 2>&1) ||
        echo "same bytes: $name: songtool failed on $base" >&2
    fi
  done
}

# compare NAME DESCRIPTION: every render in $out/NAME/ against the GCC one.
compare() {
  local name=$1 description=$2 failed=0
  for file in "$out"/gcc/*.raw; do
    local other=$out/$name/$(basename "$file")
    if ! cmp -s "$file" "$other"; then
      echo "same bytes: $description renders $(basename "$file" .raw) differently: $(cmp "$file" "$other" 2>&1 | head -1)" >&2
      failed=1
    fi
  done
  [ $failed -eq 0 ] && echo "same bytes: $description renders the built-in song and $((${#cases[@]} - 1)) random images as GCC does"
  return $failed
}

# With Wine's ALSA driver and ALSA's default device pointed at a file, what
# player.exe plays is captured for half a minute. Wine fills the periods the
# player is late for with silence, so silent frames are left out of both
# sides before they are compared.
check_windows_player() {
  printf 'pcm.!default { type file; slave.pcm { type null }; file "%s"; format "raw" }\n' \
    "$out/played.raw" >"$out/alsa.conf"
  # Now and then Wine finds no device when its ALSA driver first starts in a
  # prefix; the player then prints its code at once, and runs again.
  for attempt in 1 2 3; do
    ALSA_CONFIG_PATH="$out/alsa.conf" WINE_ALSA=1 timeout 30 \
      scripts/wine-run.sh build/windows/wineprefix build/windows/player.exe >"$out/played.out" 2>/dev/null || true
    [ -s "$out/played.raw" ] && break
  done
  if [ ! -s "$out/played.raw" ]; then
    echo "same bytes: player.exe under Wine played nothing into the ALSA file; it printed: $(cat "$out/played.out")" >&2
    return 1
  fi
  "$gcc_build/songtool" render --raw -o "$out/whole.raw" 2>/dev/null
  python3 - "$out/played.raw" "$out/whole.raw" <<'END'
import array, sys
def sounding(path):
    data = open(path, "rb").read()
    frames = array.array("I", data[: len(data) // 4 * 4])
    return array.array("I", (f for f in frames if f))
played, rendered = sounding(sys.argv[1]), sounding(sys.argv[2])
if len(played) < 44100 * 5 or played != rendered[: len(played)]:
    sys.exit("same bytes: player.exe under Wine played %d sounding frames, not the render's" % len(played))
print("same bytes: player.exe under Wine plays the render's frames (%.1f s of sound compared)" % (len(played) / 44100))
END
}

render_all gcc "$(realpath "$gcc_build/songtool")"
status=0

if command -v clang++ >/dev/null; then
  [ -f build/clang/CMakeCache.txt ] ||
    CC=clang CXX=clang++ cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=Release -DSONGPLAYER_TESTS=OFF -DSONGPLAYER_WEB_PAGE=OFF >/dev/null
  cmake --build build/clang -j2 --target songtool >/dev/null
  render_all clang "$(realpath build/clang/songtool)"
  compare clang "songtool built with Clang" || status=1
else
  echo "SKIPPED: same bytes with Clang: clang++ is not installed"
fi

if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "SKIPPED: same bytes under Wine: the mingw-w64 compiler is not installed"
elif ! scripts/wine-run.sh --available; then
  echo "SKIPPED: same bytes under Wine: wine64 is not installed"
else
  [ -f build/windows/CMakeCache.txt ] || scripts/build-windows.sh "$gcc_build" >/dev/null
  cmake --build build/windows -j2 --target songtool player >/dev/null
  render_all wine "$(realpath scripts/wine-run.sh)" "$(realpath build/windows)/wineprefix" \
    "$(realpath build/windows/songtool.exe)"
  compare wine "songtool.exe under Wine" || status=1
  check_windows_player || status=1
fi
exit $status
