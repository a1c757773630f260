#!/usr/bin/env bash
# Measures the render: the Google Benchmark figures (ns per frame, multiple of
# real time, the stages of one frame, a recompile of the built-in song's
# source; the whole song on each vector path, SSE2, AVX2 and AVX-512), the
# wall time of `songtool render` of the built-in song by hyperfine, and its
# peak memory.
# Then the sizes of the Linux and Windows players, and the Linux player's peak
# memory while it plays the whole song (with a minimal ALSA configuration, and
# with the ordinary one plus a user ~/.asoundrc). Then what composers wait
# for: edit-to-hear under `songtool play --watch` and the start-up of
# `play --from` at bars 8, 40 and 80 (scripts/watch-latency.py, a paced file
# sink), and all stems of the built-in song against one render.
# Every section starts with the load averages it was measured at.
# Usage: scripts/bench.sh [BUILD_DIR [BASELINE_BENCH]] [SECTION...]
#   BUILD_DIR: default build/bench, a Release build.
#   BASELINE_BENCH: the bench program of another build (say of main); each
#   path is then measured for both, one after the other, and the speed-up given.
#   SECTION: only these, in this order: benchmark, render, sizes, rss, watch,
#   from, stems (default: all); `scripts/bench.sh watch from stems rss` gives
#   what composers wait for.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
all_sections=(benchmark render sizes rss watch from stems)
sections=() places=()
for word in "$@"; do
  if [[ " ${all_sections[*]} " == *" $word "* ]]; then sections+=("$word"); else places+=("$word"); fi
done
[ ${#sections[@]} -gt 0 ] || sections=("${all_sections[@]}")
set -- "${places[@]}"
build=${1:-build/bench}
baseline=${2:-}
targets=(songtool player)
[[ " ${sections[*]} " == *" benchmark "* ]] && targets+=(bench)
source scripts/compiler-cache.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cache_args[@]}" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# heading TEXT: a section's heading with the load it is measured at.
heading() {
  echo
  echo "== $1 (load averages $(cut -d' ' -f1-3 /proc/loadavg))"
}

benchmark() {
  heading "Google Benchmark (median of 5)"
  "$build/bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E '^Benchmark|_median '

  heading "the built-in song on each vector path (median of 5; the label is the path used)"
  for path in sse2 avx2 avx512; do
    SONGPLAYER_SIMD=$path "$build/bench" --benchmark_filter='^BM_RenderBuiltInSong$' --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median ' | sed "s/^/$path: /"
  done

  [ -n "$baseline" ] || return 0
  heading "speed-up over $baseline (median ns per frame of 5, measured one after the other)"
  for path in sse2 avx2 avx512; do
    base=$(median_ns "$baseline" $path)
    this=$(median_ns "$build/bench" $path)
    awk -v p=$path -v b="$base" -v t="$this" 'BEGIN { if (b == "" || t == "") { print p ": SKIPPED, not available"; exit }
      printf "%s: %.1f ns (%.1fx real time) against %.1f ns (%.1fx): %.2fx\n", p, t, 1e9 / 44100 / t, b, 1e9 / 44100 / b, b / t }'
  done
}

median_ns() {  # BENCH PATH: the median ns per frame of the whole song on that path
  SONGPLAYER_SIMD=$2 "$1" --benchmark_filter='^BM_RenderBuiltInSong$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median ' | sed -E 's/.*per_frame=([0-9.]+)ns.*/\1/'
}

render() {
  heading "songtool render of the built-in song"
  "$build/songtool" render -o "$out/song.wav"
  if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs 5 "$build/songtool render -o $out/song.wav"
  fi

  heading "peak memory of songtool render"
  /usr/bin/time -v "$build/songtool" render -o "$out/song.wav" 2>&1 | grep -E 'Maximum resident set size'
}

sizes() {
  heading "sizes of the players"
  echo "Linux player: $(stat -c %s "$build/player") bytes"
  if command -v x86_64-w64-mingw32-g++ >/dev/null; then
    scripts/build-windows.sh "$build" >/dev/null
    echo "Windows player.exe: $(stat -c %s build/windows/player.exe) bytes (at most 65,536)"
  else
    echo "Windows player.exe: SKIPPED, the mingw-w64 compiler is not installed"
  fi
}

rss() {
  heading "peak memory of the Linux player playing the whole song (ALSA into a file; at most 4,096 KB)"
  printf 'pcm.!default { type file; slave.pcm { type null }; file "%s"; format "raw" }\n' "$out/played.raw" >"$out/alsa.conf"
  ALSA_CONFIG_PATH="$out/alsa.conf" /usr/bin/time -v "$build/player" 2>&1 >/dev/null | grep -E 'Maximum resident set size'

  heading "peak memory of the Linux player with the ordinary ALSA configuration and a user ~/.asoundrc (at most 4,096 KB)"
  mkdir -p "$out/home"
  printf 'pcm.!default { type file; slave.pcm { type null }; file "%s"; format "raw" }\n' "$out/played.raw" >"$out/home/.asoundrc"
  for run in 1 2 3; do
    env -u ALSA_CONFIG_PATH HOME="$out/home" /usr/bin/time -v "$build/player" 2>&1 >/dev/null | grep -E 'Maximum resident set size'
  done
}

watch() {
  heading "edit to hear under songtool play --watch (at most 100 ms)"
  python3 scripts/watch-latency.py "$build/songtool" song watch 8 40 80
}

from() {
  heading "start-up of songtool play --from (at most 100 ms once the song has played past the place)"
  python3 scripts/watch-latency.py "$build/songtool" song from 8 40 80
}

stems() {
  heading "all stems of the built-in song against one render (at most 14x), one after the other"
  local t0 t1 t2
  t0=$(date +%s.%N)
  "$build/songtool" render -o "$out/one.wav" 2>/dev/null
  t1=$(date +%s.%N)
  "$build/songtool" render --stems "$out/stems" 2>&1 | tail -1
  t2=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "one render %.2f s, all stems %.2f s: %.1fx one render\n", b - a, c - b, (c - b) / (b - a) }'
}

for section in "${sections[@]}"; do
  "$section"
done
