#!/usr/bin/env bash
# Runs the Windows player under Wine with no audio driver: it must print
# exactly "error:povw" and exit with code 0.
# Usage: scripts/check-windows-player.sh [PLAYER_EXE]   (default build/windows/player.exe)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/windows/player.exe}
. scripts/missing-tool.sh
if ! scripts/wine-run.sh --available; then
  missing_tool "Windows player under Wine: wine64 is not installed and could not be"
  exit
fi
prefix=$(dirname "$exe")/wineprefix
mkdir -p "$prefix"
output=$prefix/output.txt
set +e
scripts/wine-run.sh "$prefix" "$exe" >"$output" 2>/dev/null
status=$?
set -e
if ! cmp -s "$output" <(printf 'error:povw') || [ $status -ne 0 ]; then
  echo "FAILED: Windows player without audio device: exit code $status, printed:"
  od -c "$output"
  exit 1
fi
echo "passed: Windows player without audio device prints error:povw and exits 0"
