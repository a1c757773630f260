#!/usr/bin/env bash
# The player and `songtool play` give the terminal back as they found it
# (main screen, cursor shown, echo on) however they are stopped, and the
# player survives its window shrinking to one cell or growing very large.
# Runs them in a private tmux server whose pane is the terminal, with ALSA's
# default device a null one.
#
# usage: tests/terminal/restore.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: restore.sh BUILD_DIR}" && pwd)
player=$build/player
command -v tmux >/dev/null || { echo "needs tmux"; exit 2; }
W=$(mktemp -d /tmp/terminal-restore.XXXXXX)
socket=restore-$$
tmx() { tmux -L "$socket" "$@"; }
trap 'tmx kill-server 2>/dev/null; rm -rf "$W"' EXIT
echo 'pcm.!default { type null }' > "$W/alsa.conf"

tmx -f /dev/null new-session -d -x 80 -y 25 "env PS1='$ ' bash --norc --noprofile" || exit 2
tmx set-option -g status off >/dev/null
shell=$(tmx display-message -p '#{pane_pid}')
failures=0

state() { tmx display-message -p 'alternate=#{alternate_on} cursor=#{cursor_flag}'; }
wait_for() {  # wait_for CONDITION: up to 10 s
  for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

# case NAME HOW [COMMAND [SHOWN]]: starts COMMAND (the player), waits for the
# terminal state SHOWN (its picture), stops it by HOW, checks the terminal.
case_() {
  local name=$1 how=$2 command=${3:-$player} shown=${4:-alternate=1 cursor=0}
  tmx send-keys "clear; echo marker-$name" Enter
  wait_for "tmx capture-pane -p | grep -q '^marker-$name'" || { echo "FAIL $name: shell not ready"; failures=$((failures + 1)); return; }
  local before; before=$(tmx capture-pane -p)
  tmx send-keys "ALSA_CONFIG_PATH=$W/alsa.conf $command; clear; echo marker-$name; stty -a | grep -q -- ' -echo ' && echo ECHO-OFF || echo ECHO-ON" Enter
  if ! wait_for "[ \"\$(state)\" = '$shown' ]"; then
    echo "FAIL $name: the program never showed '$shown' ($(state))"; failures=$((failures + 1)); return
  fi
  local pid; pid=$(pgrep -P "$shell" -x "$(basename "${command%% *}")")
  # HOW may add to `why` what went wrong before the stop.
  local why=""
  eval "$how"
  wait_for "! kill -0 $pid 2>/dev/null" || why+=" it did not stop;"
  wait_for "tmx capture-pane -p | grep -q '^ECHO-'" && tmx capture-pane -p | grep -q '^ECHO-ON' || why+=" echo is not back on;"
  [ "$(state)" = 'alternate=0 cursor=1' ] || why+=" terminal left as $(state);"
  local after; after=$(tmx capture-pane -p | head -n 1)
  [ "$after" = "$(echo "$before" | head -n 1)" ] || why+=" screen shows '$after';"
  if [ -n "$why" ]; then echo "FAIL $name:$why"; failures=$((failures + 1)); else echo "ok   $name"; fi
}

case_ "Ctrl+C"        'tmx send-keys C-c'
case_ "Ctrl+backslash" 'tmx send-keys "C-\\"'
case_ "SIGTERM"       'kill -TERM $pid'
case_ "SIGHUP"        'kill -HUP $pid'
case_ "resized"       'for size in "1 1" "500 300" "1 1" "80 25"; do set -- $size; tmx resize-window -x $1 -y $2; sleep 0.3; kill -0 $pid || { why+=" it did not survive ${1}x$2;"; break; }; done; tmx send-keys C-c'

# songtool play: its status line (the cursor hidden) and keys, its picture.
# The null device takes sound as fast as it comes, so the song lasts two
# hours; Ctrl+C during the silent run to --from comes before the first
# status line.
printf 'pattern long\n  C-4 ~8000\n  off ~8000\nend\ntrack 0 0 long x4\n' > "$W/long.txt"
play="$build/songtool play $W/long.txt"
case_ "play Ctrl+C"    'tmx send-keys C-c' "$play"              'alternate=0 cursor=0'
case_ "play q"         'tmx send-keys q'   "$play"              'alternate=0 cursor=0'
case_ "play seeking"   'tmx send-keys C-c' "$play --from 600s"  'alternate=0 cursor=0'
case_ "play --picture" 'kill -TERM $pid'   "$play --picture"    'alternate=1 cursor=0'

# play --watch whose file becomes a FIFO: the old song plays on, the status
# line says why, and the keys still work. A wide window keeps the status
# line on one row.
cp "$W/long.txt" "$W/watch.txt"
tmx resize-window -x 200 -y 25
case_ "play --watch, file becomes a FIFO" 'rm "$W/watch.txt"; mkfifo "$W/watch.txt"; wait_for "tmx capture-pane -p | grep -q \"old song: cannot read .*is a FIFO\"" || why+=" the status line never said why;"; kill -0 $pid || why+=" it stopped;"; tmx send-keys q' \
  "$build/songtool play $W/watch.txt --watch" 'alternate=0 cursor=0'
tmx resize-window -x 80 -y 25

# The status line of `songtool play` fits the 80-column pane: one row,
# redrawn in place, never wrapped; a bar on while paused shows where play
# goes on.
status_row() { tmx capture-pane -p | grep -E '^ *[0-9]+:[0-9] +[0-9.]+ s' | tail -n 1; }
tmx send-keys "clear; ALSA_CONFIG_PATH=$W/alsa.conf $play; clear; echo marker-status" Enter
why=""
wait_for '[ -n "$(status_row)" ]' || why+=" no status line;"
tmx send-keys ' '
wait_for 'status_row | grep -q "\[paused\]"' || why+=" no [paused];"
row=$(status_row)
[ "${#row}" -le 79 ] || why+=" a row of ${#row} columns;"
[ "$(tmx capture-pane -p | grep -c .)" = 1 ] || why+=" more than the status row: $(tmx capture-pane -p | grep . | head -n 3 | tr '\n' '|');"
bar=$(echo "$row" | awk -F: '{ print $1 + 0 }')
tmx send-keys Right
wait_for 'status_row | grep -qE "^ *$((bar + 1)):[0-9] "' || why+=" Right while paused at bar $bar shows '$(status_row)';"
tmx send-keys q
wait_for "tmx capture-pane -p | grep -q '^marker-status'" || why+=" it did not stop;"
if [ -n "$why" ]; then echo "FAIL play status line:$why"; failures=$((failures + 1)); else echo "ok   play status line"; fi

[ "$failures" = 0 ] && echo "all cases passed"
[ "$failures" = 0 ]
