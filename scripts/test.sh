#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release
cmake --build build/test -j"$(nproc)"
# A short seeded fuzz run of the song image reader, before the unit tests so
# that their summary stays the last thing printed.
scripts/fuzz.sh --image build/test/song.sgim
(cd build/test && ctest --output-on-failure -j"$(nproc)")
scripts/determinism.sh build/test
