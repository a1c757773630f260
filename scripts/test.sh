#!/usr/bin/env bash
# Sets up, builds and runs every test, then cross-builds the Windows player
# and checks it under Wine, and checks that Clang and Windows builds render
# the same bytes. Each stage builds only what its checks use, and says how
# long it took; the times of all stages come again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
times=()
# stage NAME COMMAND...: runs the command, and notes its wall time.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$(printf '%4d s  %s' $((SECONDS - start)) "$name")")
  echo "-- $name: $((SECONDS - start)) s"
}
summary() {
  echo "== stages of the test command"
  printf '%s\n' "${times[@]}"
  echo "$(printf '%4d' "$SECONDS") s  in all"
}
trap summary EXIT

# The tests and what they run; the measuring programs (bench, plugin_cpu)
# are not built by default.
build_tests() {
  cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release "${cache_args[@]}"
  cmake --build build/test -j"$(nproc)"
}
unit_tests() {
  (cd build/test && ctest --output-on-failure -j"$(nproc)")
}

stage "packages" scripts/install-deps.sh test
source scripts/compiler-cache.sh
stage "build (Release, with the tests)" build_tests
# A fixed-length seeded fuzz run of the image reader, the compiler, the MIDI
# importer and speak's text (the same inputs on every machine), before the
# unit tests so that their summary stays the last thing printed.
stage "fuzz" scripts/fuzz.sh --image build/test/song.sgim --runs 15000
stage "unit tests" unit_tests
stage "determinism (Debug songtool)" scripts/determinism.sh build/test
# Three digit strings said through a bus in the speech-wide layout, recognised by pocketsphinx.
stage "speech check" scripts/speech-check.py --songtool build/test/songtool --quick --min-digits 0.8
# The built-in song's words: understood with their bus alone (50 %) and in the full mix (30 %), and 6 dB over the band.
stage "lyrics check" scripts/lyrics-check.py --songtool build/test/songtool --min-accuracy 0.5 --min-full-accuracy 0.3
stage "Windows player (mingw)" scripts/build-windows.sh build/test
stage "Windows player under Wine" scripts/check-windows-player.sh build/windows/player.exe
stage "same bytes (Clang, mingw under Wine)" scripts/same-bytes.sh build/test
