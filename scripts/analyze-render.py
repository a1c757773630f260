#!/usr/bin/env python3
"""Loudness figures of a rendered song.

Reads a 16-bit PCM WAVE file (as `songtool render` writes it) and prints its
length, the share of frames holding a clamped sample, the RMS of the loudest
second, the quietest 5-second stretch before the fade, the RMS of the last
10 seconds against the main part, and optionally the RMS of named sections.
Levels are dBFS: RMS relative to a full-scale square wave.

    scripts/analyze-render.py OUT.wav [--fade-start SECONDS]
                              [--sections NAME@SECONDS,NAME@SECONDS,...]
                              [--check]

With --check the exit code is 1 when a figure is outside the song's targets:
150 to 210 s long, at most 0.01 % clamped frames, loudest second -14 to
-8 dBFS, no 5 s before the fade below -40 dBFS, last 10 s at least 12 dB
below the main part.
"""

import argparse
import math
import struct
import sys
import wave


def read_frames(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit(f"{path}: expected 16-bit stereo PCM")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    count = len(data) // 4
    samples = struct.unpack(f"<{count * 2}h", data[: count * 4])
    return rate, samples


def to_db(mean_square):
    if mean_square <= 0:
        return -math.inf
    return 10.0 * math.log10(mean_square / (32768.0 * 32768.0))


def main():
    parser = argparse.ArgumentParser(description="Loudness figures of a rendered song.")
    parser.add_argument("wav")
    parser.add_argument("--fade-start", type=float, default=None,
                        help="second at which the fade begins (default: 25 s before the end)")
    parser.add_argument("--sections", default="",
                        help="comma-separated NAME@SECONDS marks; each section runs to the next mark")
    parser.add_argument("--check", action="store_true", help="exit 1 if a target is missed")
    args = parser.parse_args()

    rate, s = read_frames(args.wav)
    frames = len(s) // 2
    seconds = frames / rate

    # Sums of squares per whole second; the stretch figures are built from them.
    per_second = []
    clamped = 0
    for start in range(0, frames, rate):
        end = min(frames, start + rate)
        total = 0
        for i in range(2 * start, 2 * end, 2):
            left, right = s[i], s[i + 1]
            total += left * left + right * right
            if left in (32767, -32768) or right in (32767, -32768):
                clamped += 1
        per_second.append((total, 2 * (end - start)))

    def rms_db(first, last):
        first, last = max(0, first), min(len(per_second), last)
        total = sum(t for t, _ in per_second[first:last])
        count = sum(n for _, n in per_second[first:last])
        return to_db(total / count) if count else -math.inf

    whole = len(per_second)
    fade_start = args.fade_start if args.fade_start is not None else seconds - 25.0
    fade_second = int(fade_start)
    loudest = max(range(whole), key=lambda k: per_second[k][0] / per_second[k][1])
    quietest_start, quietest = 0, math.inf
    for k in range(0, max(1, fade_second - 4)):
        level = rms_db(k, k + 5)
        if level < quietest:
            quietest_start, quietest = k, level
    main_part = rms_db(0, fade_second)
    last_ten = rms_db(whole - 10, whole)
    clamped_share = 100.0 * clamped / frames if frames else 0.0

    print(f"length            {seconds:8.2f} s ({frames:,} frames)")
    print(f"clamped frames    {clamped:8,d} ({clamped_share:.4f} %)")
    print(f"loudest second    {rms_db(loudest, loudest + 1):8.2f} dBFS at {loudest} s")
    print(f"quietest 5 s      {quietest:8.2f} dBFS from {quietest_start} s (before the fade at {fade_start:.1f} s)")
    print(f"main part         {main_part:8.2f} dBFS (0 to {fade_start:.1f} s)")
    print(f"last 10 s         {last_ten:8.2f} dBFS ({main_part - last_ten:.1f} dB below the main part)")

    if args.sections:
        marks = []
        for item in args.sections.split(","):
            name, _, at = item.partition("@")
            marks.append((name, float(at)))
        marks.append(("", seconds))
        print("sections:")
        for (name, at), (_, end) in zip(marks, marks[1:]):
            print(f"  {name:12} {at:7.1f} - {end:7.1f} s  {rms_db(int(at), int(end)):7.2f} dBFS")

    if args.check:
        failures = []
        if not 150.0 <= seconds <= 210.0:
            failures.append("length")
        if clamped_share > 0.01:
            failures.append("clamped frames")
        if not -14.0 <= rms_db(loudest, loudest + 1) <= -8.0:
            failures.append("loudest second")
        if quietest < -40.0:
            failures.append("quiet stretch")
        if main_part - last_ten < 12.0:
            failures.append("fade")
        if failures:
            print("missed: " + ", ".join(failures))
            return 1
        print("all targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
