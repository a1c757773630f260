#!/usr/bin/env bash
# Builds the fuzz targets over the song image reader, the song compiler and
# the MIDI importer with clang's libFuzzer and the address and undefined-behaviour
# sanitizers, and runs each for a short, seeded while. Fails on any crash,
# sanitizer report or broken round trip.
#
# Usage: scripts/fuzz.sh [--image SONG.sgim] [--time SECONDS] [--seed N]
#   --image   a song image to add to the starting inputs (scripts/test.sh
#             passes the built-in one); without it the fixtures alone seed
#   --time    how long to fuzz each target, default 30 seconds
#   --seed    the fuzzer's random seed, default 1
set -euo pipefail
cd "$(dirname "$0")/.."

image="" seconds=30 seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --image) image=$2; shift 2 ;;
    --time) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fuzz.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

out=build/fuzz
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
cxx=${FUZZ_CXX:-clang++}
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -Isrc -Itests)
song_sources=(src/song/*.cpp)

echo "fuzz.sh: building the fuzz target in $out"
"$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/song_reader_fuzz.cpp "${song_sources[@]}" -o "$out/song_reader_fuzz"
"$cxx" "${flags[@]}" fuzz/make_seeds.cpp tests/song/fixture_song.cpp "${song_sources[@]}" -o "$out/make_seeds"

"$out/make_seeds" "$out/seeds"
if [ -n "$image" ]; then
  cp "$image" "$out/seeds/built_in.sgim"
fi

echo "fuzz.sh: fuzzing the song image reader for ${seconds}s (seed $seed)"
"$out/song_reader_fuzz" "$out/corpus" "$out/seeds" \
  -seed="$seed" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/"
echo "fuzz.sh: building the song compiler's fuzz target"
mkdir -p "$out/compiler_seeds" "$out/compiler_corpus"
"$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/compiler_fuzz.cpp src/compiler/*.cpp src/files/*.cpp "${song_sources[@]}" -o "$out/compiler_fuzz"
cp song/*.txt song/examples/*.txt "$out/compiler_seeds/"
# A song folder in one input (see fuzz/compiler_fuzz.cpp): a chain, a repeat and a cycle.
printf 'include "a.txt"\ninclude "a.txt"\npattern p\n  C-4\nend\ntrack 0 0 p\n--- a.txt\ninclude "b.txt"\n--- b.txt\ninclude "a.txt"\ninclude "sub/../main.txt"\n' \
  > "$out/compiler_seeds/includes.txt"

echo "fuzz.sh: fuzzing the song compiler for ${seconds}s (seed $seed)"
"$out/compiler_fuzz" "$out/compiler_corpus" "$out/compiler_seeds" \
  -seed="$seed" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/compiler-"
echo "fuzz.sh: building the MIDI importer's fuzz target"
mkdir -p "$out/midi_seeds" "$out/midi_corpus"
"$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/midi_import_fuzz.cpp src/compiler/*.cpp src/files/*.cpp "${song_sources[@]}" -o "$out/midi_import_fuzz"
if command -v abc2midi >/dev/null; then
  for abc in /usr/share/doc/abcmidi/examples/*.abc; do
    abc2midi "$abc" -o "$out/midi_seeds/$(basename "$abc" .abc).mid" >/dev/null 2>&1 || true
  done
fi
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x3c\0\0\xff\x2f\0\0' \
  >"$out/midi_seeds/one_note.mid"

echo "fuzz.sh: fuzzing the MIDI importer for ${seconds}s (seed $seed)"
"$out/midi_import_fuzz" "$out/midi_corpus" "$out/midi_seeds" \
  -seed="$seed" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/midi-"
echo "fuzz.sh: no crash"
