#!/usr/bin/env bash
# Sets up, builds and runs every test, then cross-builds the Windows player
# and checks it under Wine, and checks that Clang and Windows builds render
# the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
source scripts/compiler-cache.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release "${cache_args[@]}"
cmake --build build/test -j"$(nproc)"
# A fixed-length seeded fuzz run of the image reader, the compiler, the MIDI
# importer and speak's text (the same inputs on every machine), before the
# unit tests so that their summary stays the last thing printed.
scripts/fuzz.sh --image build/test/song.sgim --runs 15000
(cd build/test && ctest --output-on-failure -j"$(nproc)")
scripts/determinism.sh build/test
# Three digit strings said through a bus in the speech-wide layout, recognised by pocketsphinx.
scripts/speech-check.py --songtool build/test/songtool --quick --min-digits 0.8
# The built-in song's words: understood with their bus alone (50 %) and in the full mix (30 %), and 6 dB over the band.
scripts/lyrics-check.py --songtool build/test/songtool --min-accuracy 0.5 --min-full-accuracy 0.3
scripts/build-windows.sh build/test
scripts/check-windows-player.sh build/windows/player.exe
scripts/same-bytes.sh build/test
