#!/usr/bin/env bash
# Builds the fuzz targets over the song image reader, the song compiler, the
# MIDI importer (from reading the file on) and speak's text with clang's libFuzzer and the address and undefined-behaviour
# sanitizers, and runs each from fresh starting inputs with a fixed seed. Fails
# on any crash, sanitizer report or broken round trip.
#
# Usage: scripts/fuzz.sh [--image SONG.sgim] [--runs N | --time SECONDS] [--seed N]
#   --image   a song image to add to the starting inputs (scripts/test.sh
#             passes the built-in one); without it the fixtures alone seed
#   --runs    inputs to try on the compiler and the MIDI importer (the image
#             reader, which is faster, tries 4 N; speak, which synthesizes
#             every text, N / 500 and at least 20). With a fixed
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
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
song_sources=(src/song/*.cpp)
language_sources=(src/compiler/*.cpp src/compiler/*/*.cpp src/files/*.cpp src/files/posix/*.cpp "${song_sources[@]}")
# speak's coding is checked by rendering it: the engine, without its wide paths.
speak_sources=(src/speech/*.cpp src/engine/*.cpp src/sequencer/*.cpp src/synth/*.cpp src/effects/*.cpp
  src/wide/simd_path.cpp src/wide/wide_paths_off.cpp)

# Every source is compiled once, on every core (through ccache when it is
# installed), for all the targets that link it. The engine and the speech coder behind speak are not what is
# searched: they are built without the fuzzer's coverage and optimised, so
# that one text costs a second, not minutes.
launcher=()
command -v ccache >/dev/null && launcher=(ccache) && export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
objects_of() { for source in "$@"; do echo "$out/objects/$(echo "$source" | tr / _).o"; done; }
compile_all() {
  xargs -P "$(nproc)" -I{} sh -c 'exec "$@" -c {} -o "$0/objects/$(echo {} | tr / _).o"' "$out" "${launcher[@]}" "$cxx" "${flags[@]}" "$@"
}
echo "fuzz.sh: compiling the sources with the sanitizers"
rm -rf "$out/objects"
mkdir -p "$out/objects"
printf '%s\n' "${language_sources[@]}" tests/song/fixture_song.cpp | compile_all "${sanitize[@]}" -fsanitize=fuzzer-no-link
printf '%s\n' "${speak_sources[@]}" | compile_all "${sanitize[@]}" -O2

# fuzz_target NAME MAX-LEN RUNS SOURCES...: links fuzz/NAME_fuzz.cpp with the
# objects of SOURCES (and the libraries in $fuzz_libs) and fuzzes it from
# $out/NAME_seeds; RUNS is the number of inputs under --runs. The targets
# search one at a time on each core (each run is the same whatever runs
# beside it), each into $out/NAME.log, shown when it ends.
running=()
# A failure or an interrupt stops the searches still running.
trap 'for job in "${running[@]}"; do kill "${job%%:*}" 2>/dev/null; done' EXIT
fuzz_target() {
  local name=$1 max_len=$2 target_runs=$3
  shift 3
  echo "fuzz.sh: building the $name fuzz target"
  # shellcheck disable=SC2046  # object names hold no blanks
  "$cxx" "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer "fuzz/${name}_fuzz.cpp" $(objects_of "$@") \
    ${fuzz_libs:-} -o "$out/${name}_fuzz"
  local corpus=$out/${name}_corpus limit
  if [ -n "$runs" ]; then
    rm -rf "$corpus"
    limit=(-runs=$target_runs)
  else
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus"
  while [ ${#running[@]} -ge "$(nproc)" ]; do finish_one; done
  echo "fuzz.sh: fuzzing $name (${limit[0]#-}, seed $seed)"
  "$out/${name}_fuzz" "$corpus" "$out/${name}_seeds" \
    -seed="$seed" "${limit[@]}" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" >"$out/$name.log" 2>&1 &
  running+=("$!:$name")
}
# finish_one: waits for the oldest search and shows how it ended (all of
# its log when it failed); exits when it failed.
finish_one() {
  local job=${running[0]} status=0
  running=("${running[@]:1}")
  wait "${job%%:*}" || status=$?
  local log=$out/${job#*:}.log
  if [ $status -ne 0 ]; then
    cat "$log"
    echo "fuzz.sh: ${job#*:} failed (exit $status); its log: $log" >&2
    exit 1
  fi
  echo "fuzz.sh: ${job#*:}: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1) (log: $log)"
}

# The image reader starts from the test fixtures and the built-in song.
mkdir -p "$out/song_reader_seeds"
"$cxx" "${flags[@]}" fuzz/make_seeds.cpp tests/song/fixture_song.cpp "${song_sources[@]}" -o "$out/make_seeds"
"$out/make_seeds" "$out/song_reader_seeds"
if [ -n "$image" ]; then
  cp "$image" "$out/song_reader_seeds/built_in.sgim"
fi
fuzz_target song_reader 16384 $((${runs:-0} * 4)) "${song_sources[@]}"

# The compiler starts from the song's own sources and a song folder in one
# input (see fuzz/compiler_fuzz.cpp): a chain, a repeat and a cycle.
mkdir -p "$out/compiler_seeds"
cp song/*.txt song/examples/*.txt "$out/compiler_seeds/"
printf 'include "a.txt"\ninclude "a.txt"\npattern p\n  C-4\nend\ntrack 0 0 p\n--- a.txt\ninclude "b.txt"\n--- b.txt\ninclude "a.txt"\ninclude "sub/../main.txt"\n' \
  > "$out/compiler_seeds/includes.txt"
fuzz_target compiler 4096 "${runs:-0}" "${language_sources[@]}"

# The MIDI importer starts from abc2midi's example tunes and one note, each
# after a byte that gives the length of the file name before it (see
# fuzz/midi_import_fuzz.cpp).
rm -rf "$out/midi_import_seeds"
mkdir -p "$out/midi_import_seeds" "$out/midi_files"
if command -v abc2midi >/dev/null; then
  for abc in /usr/share/doc/abcmidi/examples/*.abc; do
    abc2midi "$abc" -o "$out/midi_files/$(basename "$abc" .abc).mid" >/dev/null 2>&1 || true
  done
fi
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x3c\0\0\xff\x2f\0\0' \
  >"$out/midi_files/one_note.mid"
for midi in "$out"/midi_files/*.mid; do
  { printf '\x06tune\r\n'; cat "$midi"; } >"$out/midi_import_seeds/$(basename "$midi")"
done
fuzz_target midi_import 8192 "${runs:-0}" "${language_sources[@]}" tests/song/fixture_song.cpp

# speak starts from a few words, digits and punctuation.
mkdir -p "$out/speak_seeds"
printf 'hello world' >"$out/speak_seeds/words.txt"
printf 'three one four, 1.5%%!\n-- "quoted"' >"$out/speak_seeds/marks.txt"
speak_runs=$(( ${runs:-0} / 500 > 20 ? ${runs:-0} / 500 : 20 ))
fuzz_libs=-lespeak-ng fuzz_target speak 256 "$speak_runs" "${speak_sources[@]}" "${language_sources[@]}"
while [ ${#running[@]} -gt 0 ]; do finish_one; done
echo "fuzz.sh: no crash"
