#!/bin/sh
# The built-in song, rendered whole, meets its measured targets (length,
# clipping, loudness, spectrum, contrast, fade): see scripts/analyze-render.py.
# Usage: song_targets.sh SONGTOOL WORK_DIR
set -e
out="$2/song-targets-$$.wav"
trap 'rm -f "$out"' EXIT
"$1" render -o "$out"
python3 "$(dirname "$0")/../../scripts/analyze-render.py" "$out" --check
