#!/usr/bin/env bash
# Builds the song compiler's fuzz target with clang's libFuzzer and runs it.
# Usage: scripts/fuzz-compiler.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz-compiler
mkdir -p "$out/corpus"
cp song/examples/*.txt song/*.txt "$out/corpus/" 2>/dev/null || true
clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -ffp-contract=off -msse2 -Isrc \
  fuzz/compiler_fuzz.cpp src/compiler/*.cpp src/song/*.cpp -o "$out/compiler_fuzz"
"$out/compiler_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 "$out/corpus"
