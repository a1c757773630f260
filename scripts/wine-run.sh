#!/usr/bin/env bash
# Runs a Windows program under Wine with no display and no audio driver, in
# a Wine prefix of its own, printing the program's standard output.
# Usage: scripts/wine-run.sh PREFIX_DIR PROGRAM.exe [ARGUMENTS...]
#        scripts/wine-run.sh --available   (exit code 0 when Wine is installed)
#   Exits with the program's exit code; with 127 and a message when Wine is
#   not installed. WINE_ALSA=1 lets Wine play through ALSA's default device.
set -euo pipefail
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -z "$wine" ]; then
  [ "${1:-}" = --available ] || echo "wine64 is not installed" >&2
  exit 127
fi
[ "${1:-}" = --available ] && exit 0
prefix=$1
shift
mkdir -p "$prefix"
drivers=winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv
[ "${WINE_ALSA:-}" = 1 ] && drivers=winepulse.drv,wineoss.drv,winecoreaudio.drv
exec env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$(realpath "$prefix")" WINEDEBUG=-all \
  WINEDLLOVERRIDES="$drivers,mscoree,mshtml=d" \
  timeout 300 "$wine" "$@"
