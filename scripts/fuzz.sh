#!/usr/bin/env bash
# Builds the fuzz targets over the song image reader, the song compiler and
# the MIDI importer with clang's libFuzzer and the address and undefined-behaviour
# sanitizers, and runs each from fresh starting inputs with a fixed seed. Fails
# on any crash, sanitizer report or broken round trip.
#
# Usage: scripts/fuzz.sh [--image SONG.sgim] [--runs N | --time SECONDS] [--seed N]
#   --image   a song image to add to the starting inputs (scripts/test.sh
#             passes the built-in one); without it the fixtures alone seed
#   --runs    inputs to try on the compiler and the MIDI importer (the image
#             reader, which is faster, tries 4 N). With a fixed
#             seed and fresh inputs the run is the same on every machine, so a
#             run that passes here passes in CI.
#   --time    fuzz each target this many seconds instead (default 30): a longer
#             search, which keeps what it found in build/fuzz/*corpus
#   --seed    the fuzzer's random seed, default 1
set -euo pipefail
cd "$(dirname "$0")/.."

image="" seconds=30 runs="" seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --image) image=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --time) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fuzz.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

out=build/fuzz
mkdir -p "$out/artifacts"
cxx=${FUZZ_CXX:-clang++}
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -Isrc -Itests)
song_sources=(src/song/*.cpp)
language_sources=(src/compiler/*.cpp src/files/*.cpp src/files/posix/*.cpp "${song_sources[@]}")

# fuzz_target NAME MAX-LEN RUN-SCALE SOURCES...: builds fuzz/NAME_fuzz.cpp with
# SOURCES and fuzzes it from $out/NAME_seeds.
fuzz_target() {
  local name=$1 max_len=$2 scale=$3
  shift 3
  echo "fuzz.sh: building the $name fuzz target"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    "fuzz/${name}_fuzz.cpp" "$@" -o "$out/${name}_fuzz"
  local corpus=$out/${name}_corpus limit
  if [ -n "$runs" ]; then
    rm -rf "$corpus"
    limit=(-runs=$((runs * scale)))
  else
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus"
  echo "fuzz.sh: fuzzing $name (${limit[0]#-}, seed $seed)"
  "$out/${name}_fuzz" "$corpus" "$out/${name}_seeds" \
    -seed="$seed" "${limit[@]}" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-"
}

# The image reader starts from the test fixtures and the built-in song.
mkdir -p "$out/song_reader_seeds"
"$cxx" "${flags[@]}" fuzz/make_seeds.cpp tests/song/fixture_song.cpp "${song_sources[@]}" -o "$out/make_seeds"
"$out/make_seeds" "$out/song_reader_seeds"
if [ -n "$image" ]; then
  cp "$image" "$out/song_reader_seeds/built_in.sgim"
fi
fuzz_target song_reader 16384 4 "${song_sources[@]}"

# The compiler starts from the song's own sources and a song folder in one
# input (see fuzz/compiler_fuzz.cpp): a chain, a repeat and a cycle.
mkdir -p "$out/compiler_seeds"
cp song/*.txt song/examples/*.txt "$out/compiler_seeds/"
printf 'include "a.txt"\ninclude "a.txt"\npattern p\n  C-4\nend\ntrack 0 0 p\n--- a.txt\ninclude "b.txt"\n--- b.txt\ninclude "a.txt"\ninclude "sub/../main.txt"\n' \
  > "$out/compiler_seeds/includes.txt"
fuzz_target compiler 4096 1 "${language_sources[@]}"

# The MIDI importer starts from abc2midi's example tunes and one note.
mkdir -p "$out/midi_import_seeds"
if command -v abc2midi >/dev/null; then
  for abc in /usr/share/doc/abcmidi/examples/*.abc; do
    abc2midi "$abc" -o "$out/midi_import_seeds/$(basename "$abc" .abc).mid" >/dev/null 2>&1 || true
  done
fi
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x3c\0\0\xff\x2f\0\0' \
  >"$out/midi_import_seeds/one_note.mid"
fuzz_target midi_import 8192 1 "${language_sources[@]}" tests/song/fixture_song.cpp
echo "fuzz.sh: no crash"
