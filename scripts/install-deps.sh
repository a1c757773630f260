#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine.
# Usage: scripts/install-deps.sh play|test|bench
set -euo pipefail
kind=${1:-test}
packages=(build-essential cmake pkg-config libasound2-dev libespeak-ng-dev espeak-ng-data libsndfile1-dev libsamplerate0-dev)
# The LV2 instrument is built where its headers are.
packages+=(lv2-dev)
optional=()
case "$kind" in
  play) ;;
  test)
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev g++-mingw-w64-x86-64)
    # The speech check: a recogniser, its model, espeak-ng's own program and sox.
    packages+=(pocketsphinx pocketsphinx-en-us libpocketsphinx-dev espeak-ng sox python3)
    # The adversarial table measures with time; the terminal test drives tmux.
    packages+=(time tmux)
    # The song's levels and spectrum are checked by scripts/analyze-render.py.
    packages+=(python3-numpy)
    # The LV2 instrument's test host (liblilv), sord_validate and lv2info.
    packages+=(liblilv-dev sordi lilv-utils)
    # The same-bytes check compares what player.exe plays with python3.
    packages+=(python3)
    # abc2midi and mftext make and list the MIDI files of the import test.
    packages+=(abcmidi)
    # The web page: emscripten builds its engine (and brings node, which
    # drives the page's check), headless Chromium opens it.
    packages+=(emscripten nodejs chromium)
    # The builds compile through ccache: a second build takes its objects from the cache.
    packages+=(ccache)
    # Wine only runs the Windows player's check, which is skipped without it.
    optional+=(wine64)
    ;;
  bench)
    # The benchmark target is built with the tests; time -v gives the peak memory.
    packages+=(ninja-build libgtest-dev libgmock-dev libbenchmark-dev time)
    # python3 measures edit-to-hear and start-up at a paced device.
    packages+=(python3)
    # hyperfine's timing of the whole render is skipped without it.
    optional+=(hyperfine)
    ;;
  *) echo "usage: scripts/install-deps.sh play|test|bench" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  required=()
  for p in "${missing[@]}"; do
    [[ " ${optional[*]} " == *" $p "* ]] || required+=("$p")
  done
  if [ ${#required[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${required[@]}"
  fi
  for p in "${optional[@]}"; do
    installed "$p" || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$p" ||
      echo "install-deps: $p could not be installed; the checks that need it are skipped"
  done
fi
