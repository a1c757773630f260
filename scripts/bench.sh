#!/usr/bin/env bash
# Measures the render: the Google Benchmark figures (ns per frame, multiple of
# real time, the stages of one frame; the whole song on each vector path,
# SSE2, AVX2 and AVX-512), the wall time of `songtool render` of
# the built-in song by hyperfine, and its peak memory.
# Usage: scripts/bench.sh [BUILD_DIR]   (default build/bench, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
build=${1:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench songtool
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "== Google Benchmark (median of 5)"
"$build/bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '^Benchmark|_median '

echo
echo "== the built-in song on each vector path (median of 5; the label is the path used)"
for path in sse2 avx2 avx512; do
  SONGPLAYER_SIMD=$path "$build/bench" --benchmark_filter='^BM_RenderBuiltInSong$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median ' | sed "s/^/$path: /"
done

echo
echo "== songtool render of the built-in song"
"$build/songtool" render -o "$out/song.wav"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 "$build/songtool render -o $out/song.wav"
fi

echo
echo "== peak memory of songtool render"
/usr/bin/time -v "$build/songtool" render -o "$out/song.wav" 2>&1 | grep -E 'Maximum resident set size'
