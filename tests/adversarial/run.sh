#!/usr/bin/env bash
# Hostile inputs and awkward targets for songtool, one row per case: what is
# set up, the command, the exit status and the message it must give, and the
# time and peak memory it may take. Device nodes and FIFOs used as targets
# are private ones made here, never the system's.
#
# usage: tests/adversarial/run.sh [--terminal-rows] BUILD_DIR [REPORT]
#   REPORT, when given, receives one line per row: name, status, seconds, peak KiB.
#   ONLY=REGEX runs just the rows whose names match.
#   --terminal-rows runs only the rows about terminals; the whole table runs
#   them that way once more under a pseudo-terminal of its own, so that they
#   pass both from a terminal and without one.
#
# Every row's standard input is /dev/null: a row runs under `timeout`, which
# is not in the terminal's foreground, and a command of it that touched the
# terminal it was started from would be stopped (SIGTTIN, SIGTTOU) until the
# time limit.
set -uo pipefail
only_terminal_rows=false
if [ "${1:-}" = --terminal-rows ]; then only_terminal_rows=true; shift; fi
build=$(cd "${1:?usage: run.sh [--terminal-rows] BUILD_DIR [REPORT]}" && pwd)
report=${2:-/dev/null}
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
T=$build/songtool
[ -x "$T" ] || { echo "no songtool in $build" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

[ "$report" = /dev/null ] || : > "$report"
W=$(mktemp -d /tmp/adversarial.XXXXXX)
chmod 755 "$W"
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$W"
}
trap cleanup EXIT
cd "$W" || exit 2

# ---- the table --------------------------------------------------------------
failures=0
rows=0
# row NAME STATUS MESSAGE MAX_SECONDS MAX_KIB COMMAND [CHECK]
#   COMMAND runs in bash; CHECK, when given, must succeed afterwards.
row() {
  local name=$1 want=$2 message=$3 seconds=$4 kib=$5 command=$6 check=${7:-true}
  [[ -n ${ONLY:-} && ! $name =~ $ONLY ]] && return
  rows=$((rows + 1))
  timeout -k 2 $((seconds + 5)) /usr/bin/time -f '%e %M' -o time.txt bash -c "$command" </dev/null >out.txt 2>err.txt
  local status=$? took kb
  read -r took kb < <(tail -n 1 time.txt)
  [ "$status" = 124 ] && took=timeout
  local why=""
  [ "$status" = "$want" ] || why+=" exit $status, not $want;"
  if [ -n "$message" ] && ! grep -qF -- "$message" err.txt out.txt; then why+=" no '$message';"; fi
  if [ "$took" != timeout ] && awk -v t="$took" -v m="$seconds" 'BEGIN { exit !(t > m) }'; then why+=" ${took}s > ${seconds}s;"; fi
  if [[ $kb =~ ^[0-9]+$ ]] && [ "$kb" -gt "$kib" ]; then why+=" ${kb} KiB > ${kib} KiB;"; fi
  bash -c "$check" >/dev/null 2>&1 || why+=" check failed: $check;"
  printf '%-34s exit %3s  %8s s  %8s KiB\n' "$name" "$status" "$took" "$kb" >> "$report"
  if [ -n "$why" ]; then
    failures=$((failures + 1))
    echo "FAIL $name:$why"
    sed 's/^/    /' err.txt | head -n 5
  else
    echo "ok   $name"
  fi
}
is_char() { echo "[ -c $1 ] && [ ! -L $1 ]"; }
no_temp() { echo "! ls -A $1 | grep -q '^\\.'"; }

# Rows about terminals: `script` gives songtool a pseudo-terminal as its
# standard output.
terminal_rows() {
  "$T" compile esc.txt -o esc.sgim 2>/dev/null
  row "screen: exact bytes to a pipe"  0 ""                        5 20000 "$T screen esc.sgim | cat" "grep -q \$'\\x1b]0;pwned' out.txt"
  row "screen: blanks on a terminal"   0 ""                        10 20000 "script -qec '$T screen esc.sgim' /dev/null" "! grep -q \$'\\x1b]0;' out.txt && grep -q ']0;pwned' out.txt"
  row "screen --raw on a terminal"     0 ""                        10 20000 "script -qec '$T screen esc.sgim --raw' /dev/null" "grep -q \$'\\x1b]0;pwned' out.txt"
}

# A message with a terminal command in it, for screen.
printf 'message\n|\\x1b]0;pwned\\x07 hello\nend\n' > esc.txt
if $only_terminal_rows; then
  terminal_rows
  echo "$rows rows, $failures failed"
  [ "$failures" = 0 ]
  exit
fi

# ---- fixtures ---------------------------------------------------------------
"$T" export -o song.sgim 2>/dev/null && [ -s song.sgim ] || { echo "songtool export failed: no fixture" >&2; exit 2; }
mknod full c 1 7 && mknod null c 1 3     # a private /dev/full and /dev/null
mkfifo fifo.wav
mkdir adir rodir && chmod 555 rodir
truncate -s 3G sparse.sgim
truncate -s 64M at-limit.sgim
truncate -s $((64 * 1024 * 1024 + 1)) past-limit.sgim
truncate -s $((64 * 1024 * 1024 + 1)) past-limit.txt
echo 'the old sound' > target.wav && ln -s target.wav link.wav
echo 'not a song' > victim && ln -s victim out.sgim.part
printf 'pattern w\n  step 32766\n  C-4\n  off ~15000\nend\ntrack 0 0 w x65535\n' > long.txt
"$T" compile long.txt -o long.sgim >/dev/null 2>&1
printf 'pattern p\n  C-4\nend\ntrack 0 0 p\n' > tiny.txt
printf 'pattern p\n  C-4 ~64\nend\ntrack 0 0 p\n' > held.txt     # eight seconds
cp tiny.txt self

# Include bomb: each level includes the next twice.
mkdir bomb
for i in $(seq 0 20); do printf 'include "b%d.txt"\ninclude "b%d.txt"\n' $((i + 1)) $((i + 1)) > bomb/b$i.txt; done
echo '# bottom' > bomb/b21.txt
# A folder link that leads back to itself.
mkdir loop && ln -s . loop/sub && printf 'include "sub/a.txt"\ninclude "sub/a.txt"\n' > loop/a.txt
# 8,000 nested includes.
mkdir deep
for i in $(seq 0 7999); do echo "include \"d$((i + 1)).txt\"" > deep/d$i.txt; done
echo '# bottom' > deep/d8000.txt
# A link out of the song folder, and a NUL in an include path.
mkdir escape && ln -s /etc/passwd escape/pw.txt && echo 'include "pw.txt"' > escape/main.txt
printf 'include "a\\x00b.txt"\n' > nul.txt && echo '# a' > a
# 50 MB of undefined glyph characters; a million unused patterns.
{ printf 'glyph-line "'; head -c 50000000 /dev/zero | tr '\0' '~'; printf '"\n'; } > glyphs.txt
seq 1 1000000 | awk '{ printf "pattern p%d\n  C-4\nend\n", $1 }' > unused.txt
# Line ends: LF, CR, CR LF.
printf 'pattern p\n  C-4 100\n  off\nend\ntrack 0 0 p\n' > lf.txt
tr '\n' '\r' < lf.txt > cr.txt
sed 's/$/\r/' lf.txt > crlf.txt
printf 'pattern p\n  C-4 128\nend\ntrack 0 0 p\n' > loud.txt
printf 'pattern p\n  C-4 33554687\nend\ntrack 0 0 p\n' > louder.txt
printf '\x1b]0;pwned\x07\n' > ctl.txt
# An instrument that blows up to noise at full scale, meant: compiled, but never sent to the speakers.
printf 'instrument x like library:lead\n  filter0.cutoff 1000\n  allow clipping\nend\npattern p\n  load x C-3 ~16\nend\ntrack 1 0 p\n' > noise.txt
"$T" compile noise.txt -o noise.sgim >/dev/null 2>&1

# ---- fixtures of the newer commands (import, audition, speak, names) --------
# A MIDI file of one note; one whose header gives 0 ticks a quarter note.
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x64\x60\x80\x3c\0\0\xff\x2f\0' > one.mid
cp one.mid self.mid && cp one.mid $'cr\rmessage\r|pwned\r.mid'
printf 'MThd\0\0\0\6\0\0\0\1\0\0MTrk\0\0\0\x04\0\xff\x2f\0' > div0.mid
printf 'instrument keys 0\n  osc0.gain loud\nend\n' > broken-song.txt
cp song.sgim image.wav
cp tiny.txt tinypart && echo 'include "tinypart"' > includes-tiny.txt
mkdir fifoinc && mkfifo fifoinc/part.txt && echo 'include "part.txt"' > fifoinc/main.txt
# Names with a title-setting escape, a C1 control in UTF-8 and a byte that
# is no UTF-8; an instrument name longer than a file name may be.
printf 'tempo 120\ninstrument k\x1b]0;pwned\x07 like library:bass\nend\npattern p\n  load k\x1b]0;pwned\x07 C-2 ~8\nend\n' > names.txt
printf 'section s\x1b]0;pwned\x07\n  track 1 0 p\nend\nsection c1\xc2\x9b2J\n  track 1 0 p\nend\nsection ff\xff\n  track 1 0 p\nend\n' >> names.txt
printf 'arrange s\x1b]0;pwned\x07 c1\xc2\x9b2J ff\xff\ntrack 2 0 p\nmaster\n  at 0 level 2\nend\n' >> names.txt
printf '\xc2\x9b2J\n' > c1.txt
long=$(printf 'n%.0s' $(seq 300))
printf 'instrument %s like library:bass\nend\npattern p\n  load %s C-2 ~8\nend\ntrack 1 0 p\nmaster\n  at 0 level 2\nend\n' "$long" "$long" > longname.txt
python3 -c "print('hello world ' * 10500)" > book.txt
no_escape="! grep -q \$'\\x1b' out.txt err.txt && ! grep -q \$'\\xc2\\x9b' out.txt err.txt"

MB64=76000   # KiB: a 64 MiB read and the program around it (songtool alone: about 7 MiB with its libraries)

# Targets that are not regular files are written in place, never replaced.
row "render to a full device"        1 "No space left on device" 10 20000 "$T render --seconds 1 -o full" "$(is_char full)"
row "render to a null device"        0 ""                        10 20000 "$T render --seconds 1 -o null" "$(is_char null)"
row "render into a FIFO"             0 ""                        10 20000 "cat fifo.wav > fifo.out & $T render --seconds 1 -o fifo.wav; wait" "[ -p fifo.wav ] && [ \$(stat -c %s fifo.out) = 176444 ]"
row "render through a symbolic link" 0 ""                        10 20000 "$T render --seconds 1 -o link.wav" "[ -L link.wav ] && [ \$(stat -c %s target.wav) = 176444 ]"
row "render to a directory"          1 "is a directory"          5 20000 "$T render --seconds 1 -o adir"
row "render into a missing folder"   1 "No such file or directory" 5 20000 "$T render --seconds 1 -o nowhere/out.wav"
row "render into a read-only folder" 1 "Permission denied"       5 20000 "setpriv --reuid=65534 --regid=65534 --clear-groups $T render --seconds 1 -o rodir/out.wav" "$(no_temp rodir)"
row "render over its input"          1 "input of this command"   5 20000 "cp song.sgim image; $T render image --seconds 1 -o image" "cmp -s image song.sgim"
row "render -o - into a closed pipe" 1 ""                        10 20000 "$T render --seconds 5 -o - | true; exit \${PIPESTATUS[0]}" "[ ! -s err.txt ]"
# A pipe whose reader is gone before anything is written: info's few
# kilobytes would fit in a live pipe's buffer and never see it close.
row "info --json into a closed pipe" 1 ""                        10 20000 "python3 -c 'import os, subprocess, sys; r, w = os.pipe(); os.close(r); sys.exit(subprocess.call(sys.argv[1:], stdout=w))' $T info --json" "[ ! -s err.txt ]"
row "export past a planted .part"    0 ""                        5 20000 "$T export -o out.sgim" "[ \"\$(cat victim)\" = 'not a song' ] && cmp -s out.sgim song.sgim"
row "compile over its source"        1 "input of this command"   5 20000 "$T compile self -o self" "cmp -s self tiny.txt"
row "compile over an included file"  1 "input of this command"   5 20000 "cp tiny.txt part; echo 'include \"part\"' > inc.txt; $T compile inc.txt -o part" "cmp -s part tiny.txt"
row "parallel compiles, one image"   0 ""                        60 20000 "for i in \$(seq 40); do $T compile tiny.txt -o race.sgim & $T compile lf.txt -o race.sgim & wait || exit 1; $T info race.sgim >/dev/null || exit 1; done" "$(no_temp .)"

# Every format reports a failed write with the system's reason and leaves
# the old file; so does every stem. A file size limit (SIGXFSZ ignored)
# stands in for a full disk.
for ext in mp3 flac ogg opus; do
  row "render .$ext to a full device" 1 "No space left on device" 10 60000 "ln -f full full.$ext; $T render --seconds 2 -o full.$ext" "[ \"\$(wc -l < err.txt)\" = 1 ]"
  row "render .$ext onto a full disk" 1 "File too large"        20 60000 "echo old > prev.$ext; trap '' XFSZ; ulimit -f 8; $T render --seconds 4 -o prev.$ext" "[ \"\$(cat prev.$ext)\" = old ] && $(no_temp .)"
done
row "stems onto a full disk"         1 "File too large"          60 60000 "trap '' XFSZ; ulimit -f 8; $T render held.txt --stems fullstems --format mp3" "grep -q FAILED err.txt && [ -z \"\$(ls -A fullstems)\" ]"
row "render --format ogg.mp3"        2 "--format takes"          2 20000 "$T render --stems st --format ogg.mp3" "[ ! -e st ]"
row "render --format flac/x.flac"    2 "--format takes"          2 20000 "$T render --stems st --format flac/x.flac" "[ ! -e st ]"
row "render -o an unknown extension" 2 "no audio format"         2 20000 "$T render --seconds 1 -o x.xyz" "[ ! -e x.xyz ]"
row "render --raw to any name"       0 ""                        5 20000 "$T render --seconds 1 --raw -o x.pcm" "[ \$(stat -c %s x.pcm) = 176400 ]"

# Inputs are read up to a stated limit and no further.
row "info /dev/zero"                 2 "64 MiB limit"            5 $MB64 "$T info /dev/zero"
row "info an endless FIFO"           2 "64 MiB limit"            5 $MB64 "mkfifo endless; (yes > endless 2>/dev/null &) ; $T info endless"
row "info a 3 GB sparse file"        2 "64 MiB limit"            2 20000 "$T info sparse.sgim"
row "info 64 MiB: read, then refused" 2 "at-limit.sgim"          5 $((MB64 + 70000)) "$T info at-limit.sgim"
row "info 64 MiB and 1 byte"         2 "64 MiB limit"            2 20000 "$T info past-limit.sgim"
row "compile 64 MiB and 1 byte"      2 "64 MiB limit"            2 20000 "$T compile past-limit.txt -o x.sgim"
row "info a directory"               2 "is a directory"          2 20000 "$T info adir"
row "info a missing file"            2 "No such file or directory" 2 20000 "$T info missing.sgim"

# Standard output that cannot take the bytes.
row "decompile > full"               1 "standard output: No space left on device" 5 20000 "$T decompile > full" "[ \$(wc -l < err.txt) = 1 ]"
row "info > full"                    1 "cannot write to standard output" 5 20000 "$T info > full"
row "info --json > full"             1 "cannot write to standard output" 5 20000 "$T info --json > full"
row "compile --stats > full"         1 "cannot write to standard output" 5 20000 "$T compile tiny.txt -o stats.sgim --stats > full"
row "screen > full"                  1 "standard output: No space left on device" 5 20000 "$T screen > full" "[ \$(wc -l < err.txt) = 1 ]"
row "help > full"                    1 "cannot write to standard output" 5 20000 "$T --help > full"

# Numbers are plain decimal within their range; options come once.
for bad in -1 nan inf 0x10 1e3 1e300 100001 '' ' 5' 5s; do
  row "render --seconds '$bad'"      2 "plain decimal"           2 20000 "$T render --seconds '$bad' -o x.wav"
done
row "render --seconds 0"             0 ""                        5 20000 "$T render --seconds 0 -o zero.wav" "[ \$(stat -c %s zero.wav) = 44 ]"
for bad in 0x25 80x0 0x0 65536x25 -80x25 80x 80x25x2 80X25; do
  row "screen --size '$bad'"         2 "bad size"                2 20000 "$T screen --size '$bad'"
done
for bad in 0 -1 4294967296 0x10 1e3 ''; do
  row "screen --frame '$bad'"        2 "bad frame"               2 20000 "$T screen --frame '$bad'"
done
row "render -o given twice"          2 "more than once"          2 20000 "$T render -o a.wav -o b.wav"
row "render --seconds given twice"   2 "more than once"          2 20000 "$T render --seconds 1 --seconds 2 -o a.wav"
row "screen --size given twice"      2 "more than once"          2 20000 "$T screen --size 80x25 --size 40x10"
row "info --json given twice"        2 "more than once"          2 20000 "$T info --json --json"
row "compile -o given twice"         2 "more than once"          2 20000 "$T compile tiny.txt -o a.sgim -o b.sgim"
row "export -o given twice"          2 "more than once"          2 20000 "$T export -o a.sgim -o b.sgim"
row "import -o given twice"          2 "more than once"          2 20000 "$T import x.mid -o a.txt -o b.txt"
row "speak -o given twice"           2 "more than once"          2 20000 "$T speak hello -o a.txt -o b.txt"
row "audition -o given twice"        2 "more than once"          2 20000 "$T audition 0 -o a.wav -o b.wav"

# An output named as another kind of file than the command writes.
row "compile -o x.wav"               2 "writes a song image"     2 20000 "$T compile tiny.txt -o x.wav" "[ ! -e x.wav ]"
row "export -o x.txt"                2 "writes a song image"     2 20000 "$T export -o x.txt" "[ ! -e x.txt ]"
row "render -o x.sgim"               2 "writes audio"            2 20000 "$T render --seconds 1 -o x.sgim" "[ ! -e x.sgim ]"
row "speak -o x.sgim"                2 "writes song source"      2 20000 "$T speak hello -o x.sgim" "[ ! -e x.sgim ]"

# The newer commands keep the same promises: bounded reads with reasons,
# nothing written over an input, no raw control byte from song data on a
# terminal, bounds checked before the work.
row "import /dev/zero"               2 "64 MiB limit"            5 $MB64 "$T import /dev/zero -o z.txt" "[ ! -e z.txt ]"
row "import an endless pipe"         2 "64 MiB limit"            5 $MB64 "yes | $T import /dev/stdin -o z.txt"
row "import a directory"             2 "is a directory"          2 20000 "$T import adir -o z.txt"
row "import a missing file"          2 "No such file or directory" 2 20000 "$T import missing.mid -o z.txt"
row "import from a FIFO"             0 "1 notes"                 5 20000 "mkfifo midi.fifo; (cat one.mid > midi.fifo &); $T import midi.fifo -o fifo-import.txt"
row "import over its input"          1 "input of this command"   2 20000 "$T import self.mid -o self.mid" "cmp -s self.mid one.mid"
row "import --song over that song"   1 "input of this command"   5 20000 "$T import one.mid -o tiny.txt --song tiny.txt" "cmp -s tiny.txt self"
row "import --song a broken song"    2 "broken-song.txt:2"       5 20000 "$T import one.mid -o z.txt --song broken-song.txt" "[ ! -e z.txt ]"
row "import a division of 0"         2 "0 ticks per quarter note" 2 20000 "$T import div0.mid -o z.txt"
row "import a name with line breaks" 0 ""                        5 20000 "$T import \$'cr\\rmessage\\r|pwned\\r.mid' -o cr-name.txt && $T compile cr-name.txt -o cr-name.sgim" "[ \"\$(tr '\\r' '\\n' < cr-name.txt | grep -c '^message')\" = 0 ]"
row "render over an included file"   1 "input of this command"   5 20000 "$T render includes-tiny.txt -o tinypart" "cmp -s tinypart tiny.txt"
row "audition over its song"         1 "input of this command"   10 60000 "$T audition 0 --song image.wav -o image.wav" "cmp -s image.wav song.sgim"
row "audition into an unknown format" 2 "no audio format"        10 60000 "$T audition 0 -o audition.xyz" "[ ! -e audition.xyz ]"
row "audition with no audio device"  1 "songtool audition: no audio device" 10 60000 "ALSA_CONFIG_PATH=/dev/null $T audition 0"
row "a FIFO include is refused"      2 "is a FIFO"               2 20000 "$T info fifoinc/main.txt"
row "a FIFO as the song source"      2 "is a FIFO"               2 20000 "$T compile fifoinc/part.txt -o x.sgim"
row "info names holding escapes"     0 "s\\x1b]0;pwned\\x07"     5 20000 "$T info names.txt" "$no_escape && grep -qF 'c1\\xc2\\x9b2J' out.txt"
row "info --json of such names"      0 ""                        5 20000 "$T info names.txt --json" "python3 -c 'import json,sys; json.load(open(\"out.txt\"))'"
row "a C1 control in a diagnostic"   2 "\\xc2\\x9b2J"              2 20000 "$T info c1.txt" "$no_escape"
row "--solo lists names escaped"     2 "names no lane"           5 20000 "$T render names.txt --solo nope -o x.wav" "$no_escape && grep -qF 'k\\x1b' err.txt"
row "audition lists names escaped"   0 ""                        20 60000 "$T audition --all --song names.txt -o names.wav" "$no_escape"
row "stems of a 300-letter name"     0 ""                        30 60000 "$T render longname.txt --stems longstems" "[ \$(ls longstems | wc -l) = 1 ]"
row "render --to a song that never ends" 0 ""                    10 65536 "$T render long.sgim --to 2s -o long-to.wav" "[ \$(stat -c %s long-to.wav) = 352844 ]"
row "info - on song source"          2 "save it as SONG.txt"     2 20000 "$T info - < tiny.txt"
row "speak --at past the longest rest" 1 "at the latest"         5 60000 "$T speak hello --at 1500000 -o at.txt" "[ ! -e at.txt ]"
row "speak a book"                   1 "automation rows"         10 200000 "$T speak \"\$(cat book.txt)\" -o book-speech.txt" "[ ! -e book-speech.txt ]"

# A MIDI export keeps the promises of every write: a device or a FIFO is
# written in place, a full disk leaves the old file, no input is replaced.
row "export .mid to a full device"   1 "No space left on device" 5 20000 "ln -f full full.mid; $T export -o full.mid" "$(is_char full.mid) && [ \$(wc -l < err.txt) = 1 ]"
row "export .mid onto a full disk"   1 "File too large"          5 20000 "echo old > prev.mid; trap '' XFSZ; ulimit -f 8; $T export -o prev.mid" "[ \"\$(cat prev.mid)\" = old ] && $(no_temp .)"
row "export .mid over its input"     1 "input of this command"   5 20000 "cp song.sgim image.mid; $T export image.mid -o image.mid" "cmp -s image.mid song.sgim"
row "export .mid over an included file" 1 "input of this command" 5 20000 "cp tiny.txt part.mid; echo 'include \"part.mid\"' > inc-mid.txt; $T export inc-mid.txt -o part.mid" "cmp -s part.mid tiny.txt"
row "export .mid into a FIFO"        0 ""                        5 20000 "mkfifo fifo.mid; cat fifo.mid > fifo-mid.out & $T export -o fifo.mid; wait" "[ -p fifo.mid ] && [ \"\$(head -c 4 fifo-mid.out)\" = MThd ]"

# songtool web: -o names a folder; index.html in it is written as any output
# is. A build without the page's engine says so and writes nothing.
if [ -f "$build/web_engine.wasm" ]; then
  row "web -o a device"              1 "is not a folder"         5 20000 "$T web tiny.txt -o full" "$(is_char full)"
  row "web -o a FIFO"                1 "is not a folder"         5 20000 "mkfifo web.fifo; $T web tiny.txt -o web.fifo" "[ -p web.fifo ]"
  row "web -o ''"                    2 "no folder given"         5 20000 "$T web tiny.txt -o ''"
  row "web where index.html is a folder" 1 "is a directory"      5 20000 "mkdir -p dirpage/index.html; $T web tiny.txt -o dirpage" "[ -d dirpage/index.html ]"
  row "web into a read-only folder"  1 "Permission denied"       5 20000 "setpriv --reuid=65534 --regid=65534 --clear-groups $T web tiny.txt -o rodir" "$(no_temp rodir) && [ ! -e rodir/index.html ]"
  row "web onto a full disk"         1 "File too large"          10 60000 "mkdir -p fullweb; echo old > fullweb/index.html; trap '' XFSZ; ulimit -f 8; $T web tiny.txt -o fullweb" "[ \"\$(cat fullweb/index.html)\" = old ] && $(no_temp fullweb)"
  row "web over its song"            1 "input of this command"   5 20000 "mkdir -p site; cp song.sgim site/index.html; $T web site/index.html -o site" "cmp -s site/index.html song.sgim"
  row "web over an included file"    1 "input of this command"   5 20000 "mkdir -p site2; cp tiny.txt site2/index.html; echo 'include \"index.html\"' > site2/main.txt; $T web site2/main.txt -o site2" "cmp -s site2/index.html tiny.txt"
  row "web --title with markup"      0 ""                        10 60000 "$T web tiny.txt -o titled --title '</script><script>alert(1)</script>'" "[ -s titled/index.html ] && ! grep -q '<script>alert' titled/index.html"
  row "web -o a name with escapes"   1 "\\x1b]0;pwned"           5 20000 "touch \$'w\\x1b]0;pwned\\x07'; $T web tiny.txt -o \$'w\\x1b]0;pwned\\x07'" "$no_escape"
  row "web an image of full-scale noise" 2 "songtool decompile noise.sgim > song.txt" 10 65536 "$T web noise.sgim -o noisy" "[ ! -e noisy ]"
else
  row "web without the page engine"  1 "built without emscripten" 5 20000 "$T web tiny.txt -o noweb" "[ ! -e noweb ]"
fi

# Songs that ask for more than anyone asked for.
row "info the hours-long image"      0 "has not ended"           10 65536 "$T info long.sgim"
row "render 1 s of the long image"   0 ""                        10 65536 "$T render long.sgim --seconds 1 -o long.wav"
row "render all of the long image"   2 "give --seconds"          10 65536 "$T render long.sgim --raw -o long.raw"
row "compile --stats of the long song" 0 "plays longer than"     10 65536 "$T compile long.txt -o long2.sgim --stats" 
row "include bomb of 21 levels"      2 "at most 1024 files"      2 65536 "$T compile bomb/b0.txt -o x.sgim"
row "include through a folder loop"  2 "include cycle"           2 65536 "$T compile loop/a.txt -o x.sgim"
row "8,000 nested includes"          2 "deeper than 64"          2 65536 "$T compile deep/d0.txt -o x.sgim"
row "include a link out of the folder" 2 "leads outside the song's folder" 1 20000 "$T compile escape/main.txt -o x.sgim" "! grep -q root: err.txt"
row "include a path with a NUL"      2 "holds a control byte"    1 20000 "$T compile nul.txt -o x.sgim"
row "50 MB of undefined glyphs"      2 "more error(s) not shown" 60 400000 "$T compile glyphs.txt -o x.sgim" "[ \$(wc -l < err.txt) -le 110 ]"
row "a million unused patterns"      0 "more warning(s) not shown" 120 2000000 "$T compile unused.txt -o x.sgim" "[ \$(wc -l < err.txt) -le 210 ]"
row "CR line ends"                   0 ""                        5 20000 "$T compile cr.txt -o cr.sgim && $T compile lf.txt -o lf.sgim && cmp cr.sgim lf.sgim"
row "CR LF line ends"                0 ""                        5 20000 "$T compile crlf.txt -o crlf.sgim && cmp crlf.sgim lf.sgim"
row "velocity 128"                   0 "above 127"               5 20000 "$T compile loud.txt -o loud.sgim"
row "play an image of full-scale noise" 2 "would play noise at full scale" 10 65536 "$T play noise.sgim"
row "audition it"                    2 "would play noise at full scale" 10 65536 "$T audition inst0 --song noise.sgim -o x.wav" "[ ! -e x.wav ]"
row "velocity past the format"       2 "out of range"            5 20000 "$T compile louder.txt -o louder.sgim"
row "control bytes in an error"      2 '\x1b]0;pwned\x07'        5 20000 "$T compile ctl.txt -o x.sgim" "! grep -q \$'\\x1b' err.txt"
terminal_rows
# The same rows once more as a person runs the table: from a terminal, here a
# pseudo-terminal that is standard input and the controlling terminal.
row "terminal rows from a terminal"  0 "3 rows, 0 failed"        40 20000 "script -qec '$self --terminal-rows $build' /dev/null"

# Signals remove the temporary file: the signal comes once the file is
# there, and a render that never made one fails the row.
for sig in HUP INT TERM QUIT; do
  row "render stopped by SIG$sig"    $((128 + $(kill -l $sig))) "" 10 20000 "set -m; ulimit -c 0; mkdir -p sig$sig; $T render --seconds 600 -o sig$sig/out.wav 2>/dev/null & pid=\$!; for i in \$(seq 50); do [ -n \"\$(ls -A sig$sig)\" ] && break; sleep 0.1; done; [ -n \"\$(ls -A sig$sig)\" ] || exit 99; kill -$sig \$pid; wait \$pid" "[ -z \"\$(ls -A sig$sig)\" ]"
done

echo "$rows rows, $failures failed"
[ "$failures" = 0 ]
