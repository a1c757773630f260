#!/usr/bin/env python3
"""The song's words: understood on their own, and heard above the band.

The spoken lines are the `songtool speak` pieces in song/ (words-*.txt: the
text at their top, their automation rows). The song's own vocoder block says
where each piece's rows play. The song is rendered twice, with only the
speaking bus sounding (--solo) and with everything but that bus (--mute),
and for each stretch where a line is spoken:

  - the soloed stretch goes to pocketsphinx with its open language model, the
    way scripts/speech-check.py hears sentences, and the words it finds are
    scored against the text (word accuracy over all lines);
  - the octave bands in which the line has its energy (within --band-range dB
    of its loudest octave) are compared between the two renders over the
    blocks in which the line sounds (within --active-range dB of its loudest
    block): the line's level over the rest of the mix in each band is its
    margin.

    scripts/lyrics-check.py [--songtool build/dev/songtool] [--song SONG.txt]
                            [--min-accuracy 0.25] [--min-margin 6]

Without --song it checks the built-in song. Exits 1 when the accuracy or a
margin misses its target, 2 when a tool is missing.
"""
import argparse
import concurrent.futures
import glob
import importlib.util
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name):
    source = importlib.util.spec_from_file_location(name.replace("-", "_"), os.path.join(HERE, name + ".py"))
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


speech = load("speech-check")
analyze = load("analyze-render")
np = analyze.np

AUTOMATION_TICK = 1102  # samples
RATE = 44100
TAIL = 0.25  # seconds kept after a line's last row: the voice's own decay
BLOCK = 2048  # samples in a block of the band levels (46 ms)
HEARD_PEAK = -12.0  # dBFS: the recogniser hears each line at this peak level


def pieces(song_dir):
    """(text, bus, first row, last row, file) of each speech piece in song/."""
    found = []
    for path in sorted(glob.glob(os.path.join(song_dir, "words-*.txt"))):
        with open(path, encoding="utf-8") as f:
            head = f.read(4096)
        text = re.search(r"^# Text: (.*)$", head, re.M)
        bus = re.search(r"^# Speech for vocoder bus ([AB])", head, re.M)
        # "# Voice ... rows 400..544 (145 of 1879)." heads placed and unplaced pieces alike.
        rows = re.search(r"^# Voice .*\brows (\d+)\.\.(\d+)\b", head, re.M)
        if not (text and bus and rows):
            sys.exit(f"lyrics-check: {path} is not a songtool speak piece (no text, bus or rows at its top)")
        found.append((text.group(1), bus.group(1), int(rows.group(1)), int(rows.group(2)), path))
    return found


def placements(decompiled, bus):
    """Automation tick at which each `rows A..B` of the bus's block starts."""
    block = re.search(rf"^vocoder {bus}\n(.*?)^end$", decompiled, re.S | re.M)
    starts, tick = [], 0
    for line in (block.group(1).splitlines() if block else []):
        words = line.split()
        if words[:1] == ["hold"]:
            tick += int(words[1])
        elif words[:1] == ["rows"]:
            first, last = (int(v) for v in words[1].split(".."))
            starts.append((first, last, tick))
            tick += last - first + 1
    return starts


def normalise(text):
    return " ".join("".join(c for c in text.lower() if c.isalpha() or c in " '").split())


def band_powers(voice, rest, edges, active_range):
    """Octave-band powers of the voice and of the rest of the mix, summed over
    the blocks in which the voice sounds (within active_range dB of its
    loudest block): the pauses between words do not count."""
    voice_spectra, freqs = analyze.block_spectra(voice, RATE, BLOCK)
    rest_spectra, _ = analyze.block_spectra(rest, RATE, BLOCK)
    loudness = voice_spectra.sum(axis=1)
    active = loudness > loudness.max() * 10.0 ** (-active_range / 10.0)
    bands = [(freqs >= lo) & (freqs < hi) for lo, hi in edges]
    return ([float(voice_spectra[active][:, b].sum()) for b in bands],
            [float(rest_spectra[active][:, b].sum()) for b in bands])


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--songtool", default="build/dev/songtool")
    p.add_argument("--song", default="", help="a song source (default: the built-in song)")
    p.add_argument("--song-dir", default=os.path.join(HERE, "..", "song"),
                   help="where the speech pieces are (default: song/ beside this script)")
    p.add_argument("--min-accuracy", type=float, default=0.25, help="word accuracy of all lines, 0 to 1")
    p.add_argument("--min-margin", type=float, default=6.0, help="dB of each line over the mix in its bands")
    p.add_argument("--band-range", type=float, default=12.0,
                   help="a line speaks in the octaves within this many dB of its loudest")
    p.add_argument("--active-range", type=float, default=20.0,
                   help="blocks within this many dB of a line's loudest count as spoken")
    args = p.parse_args()
    for tool in ("pocketsphinx_continuous", "sox"):
        if shutil.which(tool) is None:
            print(f"lyrics-check: {tool} is missing (scripts/install-deps.sh test installs it)", file=sys.stderr)
            return 2
    song_dir = args.song_dir if not args.song else os.path.dirname(os.path.abspath(args.song))
    lines = pieces(song_dir)
    if not lines:
        print(f"lyrics-check: no words-*.txt pieces in {song_dir}", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="lyrics-check-") as work:
        image = os.path.join(work, "song.sgim")
        if args.song:
            speech.run([args.songtool, "compile", args.song, "-o", image])
        else:
            speech.run([args.songtool, "export", "-o", image])
        decompiled = subprocess.run([args.songtool, "decompile", image], check=True, capture_output=True,
                                    text=True).stdout
        stretches = []  # (text, bus, start sample, end sample)
        for text, bus, first, last, path in lines:
            at = [tick for a, b, tick in placements(decompiled, bus) if (a, b) == (first, last)]
            if not at:
                print(f"lyrics-check: rows {first}..{last} of {os.path.basename(path)} are not played by "
                      f"vocoder {bus}", file=sys.stderr)
                return 1
            for tick in at:
                start = tick * AUTOMATION_TICK
                stretches.append((text, bus, start, start + (last - first + 1) * AUTOMATION_TICK + int(TAIL * RATE)))
        buses = sorted({bus for _, bus, _, _ in stretches})
        renders = {}
        jobs = []
        for bus in buses:
            for mode in ("solo", "mute"):
                out = os.path.join(work, f"{mode}-{bus}.wav")
                renders[(mode, bus)] = out
                jobs.append([args.songtool, "render", image, "-o", out, f"--{mode}", f"vocoder-{bus.lower()}",
                             "--to", f"{max(e for _, b, _, e in stretches if b == bus) / RATE + 0.1:.3f}s"])
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            list(pool.map(speech.run, jobs))
        frames = {key: analyze.read_frames(path)[1].astype(np.float64) / 32768.0 for key, path in renders.items()}
        edges = [(c / math.sqrt(2), c * math.sqrt(2)) for c in analyze.OCTAVES]

        def judge(item):
            i, (text, bus, start, end) = item
            solo = frames[("solo", bus)][start:end]
            cut = os.path.join(work, f"line{i}.wav")
            analyze_write(cut, solo)
            small = os.path.join(work, f"line{i}-16k.wav")
            # The recogniser's running normalisation is thrown by loud input, so
            # each line is heard at one level, as a listener sets the volume.
            speech.run(["sox", cut, "-r", "16000", "-c", "1", "-b", "16", small, "gain", "-n", str(HEARD_PEAK)])
            heard = speech.recognise(small, None)
            voice, rest = band_powers(solo, frames[("mute", bus)][start:end], edges, args.active_range)
            loudest = max(voice)
            margins = [(analyze.OCTAVES[k], analyze.db(v / r) if r > 0 else math.inf)
                       for k, (v, r) in enumerate(zip(voice, rest)) if v > 0 and analyze.db(v / loudest) > -args.band_range]
            return text, bus, start, end, heard, margins
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(judge, enumerate(stretches)))
    words = errors = 0
    worst = math.inf
    print(f"{'bus':3} {'seconds':>13} {'accuracy':>8} {'margin dB (octave: dB)':<40} text -> heard")
    for text, bus, start, end, heard, margins in results:
        ref = normalise(text)
        e = speech.word_errors(ref, heard)
        words += len(ref.split())
        errors += e
        low = min(m for _, m in margins)
        worst = min(worst, low)
        shown = " ".join(f"{c:g}:{m:+.1f}" for c, m in margins)
        print(f"{bus:3} {start / RATE:6.1f}-{end / RATE:6.1f} {max(0.0, 1 - e / len(ref.split())):8.0%} "
              f"{shown:<40} {text!r} -> {heard!r}")
    accuracy = max(0.0, 1.0 - errors / words)
    print(f"word accuracy {accuracy:.1%} of {words} words (target {args.min_accuracy:.0%}); "
          f"smallest margin {worst:+.1f} dB (target {args.min_margin:+.1f})")
    failed = False
    if accuracy < args.min_accuracy:
        print(f"lyrics-check: word accuracy {accuracy:.1%} is below {args.min_accuracy:.0%}", file=sys.stderr)
        failed = True
    if worst < args.min_margin:
        print(f"lyrics-check: a line stands only {worst:+.1f} dB over the mix in one of its bands", file=sys.stderr)
        failed = True
    return 1 if failed else 0


def analyze_write(path, frames):
    """Writes float stereo frames as 16-bit PCM."""
    import wave
    pcm = np.clip(np.round(frames * 32768.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


if __name__ == "__main__":
    sys.exit(main())
