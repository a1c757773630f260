#!/usr/bin/env bash
# The page of `songtool web` against songtool itself: serves it on 127.0.0.1,
# opens it in headless Chromium and compares
#   - its ?check=10 (the worklet's frames, offline) with songtool render --seconds 10,
#   - its ?screen=80x25&frame=60 with songtool screen,
#   - the frames it plays on the audio device for 3 s, at 44,100 and at
#     48,000 Hz (resampled), with the render, and the loudest sample that
#     reached the device with the render's,
#   - a song compiled from source, checked to its end, opened from file://,
#     with a title that HTML would take for markup,
#   - a random song image (random_images) through its decompiled source,
#     its first 10 s against the image's render;
# presses Play and seeks as a user would; holds the page to 200 KiB gzipped;
# and has songtool web refuse what it cannot do, in one line. Skipped with one line where Chromium, node or the page's engine
# (emscripten) is missing; under CI=true that fails instead.
# Usage: scripts/web-check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/web-check.sh BUILD_DIR}
songtool=$build/songtool

missing=""
command -v chromium >/dev/null || missing+=" chromium"
command -v node >/dev/null || missing+=" node"
[ -f "$build/web_engine.wasm" ] || missing+=" emscripten (this build has no page engine)"
if [ -n "$missing" ]; then
  if [ "${CI:-}" = true ]; then
    echo "web-check: missing$missing" >&2
    exit 1
  fi
  echo "web-check: skipped, missing$missing"
  exit 0
fi

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
title='</script><b>"Tune" & co</b>'
"$songtool" web -o "$work/built-in" 2>/dev/null
"$songtool" web song/examples/first-tune.txt -o "$work/tune" --title "$title" 2>/dev/null
random=$work/random-0.sgim
"$build/random_images" "$work" 1 29
# Its instruments clip far over full scale, so web refuses the image as play
# does; its source, as decompile writes it, allows the clipping and plays the
# same frames.
"$songtool" decompile "$random" > "$work/random.txt"
"$songtool" web "$work/random.txt" -o "$work/random" 2>/dev/null

# What songtool web refuses: status and the one line it prints.
touch "$work/a-file"
while IFS='|' read -r args status; do
  set +e
  message=$(eval "\"\$songtool\" web $args" 2>&1 >/dev/null)
  got_status=$?
  set -e
  if [ "$got_status" != "$status" ] || [ "$(printf '%s\n' "$message" | grep -c 'songtool web:')" != 1 ]; then
    echo "web-check: songtool web $args gave status $got_status (not $status): $message" >&2
    exit 1
  fi
done <<'CASES'
|2
no-such-song.txt -o "$work/x"|2
-o "$work/a-file"|1
-o "$work/y" --title|2
CASES
gzipped=$(gzip -9c "$work/built-in/index.html" | wc -c)
if [ "$gzipped" -gt $((200 * 1024)) ]; then
  echo "web-check: the page is $gzipped bytes gzipped, over 200 KiB" >&2
  exit 1
fi

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" >"$work/server.log" 2>&1 &
server=$!
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "web-check: the web server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
site=http://127.0.0.1:$port
page=$site/built-in/index.html

digest() { sha256sum | cut -d' ' -f1; }
# The loudest sample of raw frames on standard input, as the page reports it.
peak() { python3 -c 'import sys, array; a = array.array("h", sys.stdin.buffer.read()); print("%.4f" % (max(abs(x) for x in a) / 32768))'; }

mapfile -t got < <(node tests/web/drive.mjs chromium 180 \
  "$page?check=10=check,check-speed" \
  "$page?screen=80x25&frame=60=screen" \
  "$page?tap=3=tap,tap-peak" \
  "$page?tap=3&rate=48000=tap,tap-peak" \
  "file://$work/tune/index.html?check=60=check,title" \
  "$site/random/index.html?check=10=check" \
  "play:$page" 2>"$work/drive.log" || { cat "$work/drive.log" >&2; exit 1; })

want=(
  "check $("$songtool" render --seconds 10 --raw -o - 2>/dev/null | digest)"
  "check-speed ${got[1]#check-speed }"
  "screen $("$songtool" screen --size 80x25 --frame 60 --raw | digest)"
  "tap $("$songtool" render --seconds 3 --raw -o - 2>/dev/null | digest)"
  "tap-peak $("$songtool" render --seconds 3 --raw -o - 2>/dev/null | peak)"
)
want+=("${want[3]}" "tap-peak ${got[6]#tap-peak }"
  "check $("$songtool" render song/examples/first-tune.txt --raw -o - 2>/dev/null | digest)" "title $title"
  "check $("$songtool" render "$random" --seconds 10 --raw -o - 2>/dev/null | digest)")
failed=0
for i in "${!want[@]}"; do
  if [ "${got[$i]:-}" != "${want[$i]}" ]; then
    echo "web-check: the page gave '${got[$i]:-nothing}', songtool '${want[$i]}'" >&2
    failed=1
  fi
done
# Resampled, the loudest sample stays within 5 % of the render's.
python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(abs(a - b) > 0.05 * b)" \
  "${got[6]#tap-peak }" "${want[4]#tap-peak }" ||
  { echo "web-check: at 48,000 Hz the loudest sample is ${got[6]#tap-peak }, the render's ${want[4]#tap-peak }" >&2; failed=1; }
played=("${got[@]:10}")
case "${played[*]}" in
  "position "*" picture-moved yes seeked "*" button Pause") ;;
  *) echo "web-check: pressing Play gave: ${played[*]}" >&2; failed=1 ;;
esac
[ "${played[0]}" != "position 1:1" ] || { echo "web-check: the song did not move after Play" >&2; failed=1; }
[ "$failed" = 0 ] || exit 1
echo "web-check: the page renders songtool's bytes and pictures, plays them on the device at 44.1 and 48 kHz;" \
     "$((gzipped / 1024)) KiB gzipped, the worklet renders at ${got[1]#check-speed }x real time; ${played[*]}"
