#!/usr/bin/env python3
"""Levels, spectrum and form figures of a rendered song.

Reads a 16-bit stereo PCM WAVE file (as `songtool render` writes it) and
prints:

  - length, clipped frames (a sample at full scale) in all and per bar;
  - the loudest second, the loudest and quietest 8-second stretch before the
    fade, the flattest 32-second stretch, and the fade at the end;
  - integrated loudness and loudness range (K-weighted, gated, from 3-second
    short-term values), the way broadcast meters measure them;
  - octave-band levels of the long-term spectrum, for the whole song and per
    section, relative to the whole (the low end below 200 Hz and the mids
    from 200 Hz to 2 kHz are shown beside them).

Levels marked dBFS are RMS relative to a full-scale square wave.

    scripts/analyze-render.py OUT.wav [--sections NAME@BAR,NAME@BAR,...]
                              [--fade-start SECONDS] [--bar SECONDS]
                              [--markdown] [--spectrogram OUT.png] [--check]

--check exits with 1 when a figure misses the song's targets (listed under
TARGETS below) and names each miss.
"""

import argparse
import math
import os
import struct
import sys
import wave
import zlib

try:
    import numpy as np
except ImportError:
    # numpy comes from Debian (python3-numpy); a python3 of its own earlier on
    # the PATH may lack it, so fall back to the system's interpreter.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("analyze-render: needs numpy (Debian: apt-get install python3-numpy)")

# A bar of the built-in song: 64 ticks of 1,378 samples at 44,100 Hz.
BAR_SECONDS = 64 * 1378 / 44100.0

# The built-in song's sections, by the bar (counted from 1) they start on.
DEFAULT_SECTIONS = (
    "intro@1,verse@9,theme@17,bridge@33,drop@49,rise@57,climax@65,"
    "outro@81,fade@85,end@89"
)

OCTAVES = (31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000)

TARGETS = {
    "length": (150.0, 210.0),        # seconds
    "loudest second": (-12.0, -8.0),  # dBFS
    "fade": 12.0,                     # dB, last 10 s under the part before the fade
    "quiet floor": -40.0,             # dBFS, no 5 s before the fade below it
    "octave step": 2.0,               # dB, each octave from 2 kHz down from the one beneath
    "8k under loudest": 15.0,         # dB
    "16k under loudest": 24.0,        # dB
    "stretch contrast": 8.0,          # dB between the loudest and quietest 8 s
    "flat stretch": 2.0,              # dB: every 32 s spans more than this (bar levels)
}


def read_frames(path):
    """Returns the rate and the frames as float samples of full scale 1."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit(f"{path}: expected 16-bit stereo PCM")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    pcm = np.frombuffer(data[: len(data) // 4 * 4], dtype="<i2").reshape(-1, 2)
    return rate, pcm


def db(power):
    return 10.0 * math.log10(power) if power > 0 else -math.inf


def mean_square_db(x):
    """dBFS of a block of samples (full scale 1)."""
    return db(float(np.mean(x * x))) if x.size else -math.inf


def biquad_gain(b, a, freqs, rate):
    z = np.exp(-2j * np.pi * freqs / rate)
    num = b[0] + b[1] * z + b[2] * z * z
    den = a[0] + a[1] * z + a[2] * z * z
    return np.abs(num / den) ** 2


def k_weighting(freqs, rate):
    """Power gain of the two-stage K-weighting filter at any sample rate."""
    k = math.tan(math.pi * 1681.974450955533 / rate)
    q = 0.7071752369554196
    vh = 10.0 ** (3.999843853973347 / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = biquad_gain((vh + vb * k / q + k * k, 2.0 * (k * k - vh), vh - vb * k / q + k * k),
                        (a0, 2.0 * (k * k - 1.0), 1.0 - k / q + k * k), freqs, rate)
    k = math.tan(math.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    high = biquad_gain((1.0, -2.0, 1.0), (1.0 + k / q + k * k, 2.0 * (k * k - 1.0), 1.0 - k / q + k * k),
                       freqs, rate)
    return shelf * high


def block_spectra(x, rate, block):
    """Power spectra (both channels summed) of consecutive blocks, Hann-windowed."""
    count = len(x) // block
    frames = x[: count * block].reshape(count, block, 2)
    window = np.hanning(block)[None, :, None]
    spectra = np.zeros((count, block // 2 + 1))
    for first in range(0, count, 256):
        chunk = np.fft.rfft(frames[first:first + 256] * window, axis=1)
        spectra[first:first + 256] = np.sum(np.abs(chunk) ** 2, axis=2)
    return spectra, np.fft.rfftfreq(block, 1.0 / rate)


def octave_levels(spectrum, freqs):
    """Levels of the octave bands of one power spectrum, relative to its total."""
    total = float(np.sum(spectrum[freqs > 0]))
    levels = []
    for centre in OCTAVES:
        band = (freqs >= centre / math.sqrt(2)) & (freqs < centre * math.sqrt(2))
        levels.append(db(float(np.sum(spectrum[band])) / total) if total > 0 else -math.inf)
    return levels


def range_share(spectrum, freqs, low, high):
    total = float(np.sum(spectrum[freqs > 0]))
    part = float(np.sum(spectrum[(freqs >= low) & (freqs < high)]))
    return db(part / total) if total > 0 else -math.inf


def loudness(x, rate):
    """Integrated loudness (LUFS) and loudness range (LU) of the song."""
    block = rate // 10
    count = len(x) // block
    frames = x[: count * block].reshape(count, block, 2)
    gain = k_weighting(np.fft.rfftfreq(block, 1.0 / rate), rate)
    power = np.zeros(count)
    for first in range(0, count, 512):
        spectrum = np.abs(np.fft.rfft(frames[first:first + 512], axis=1)) ** 2
        # Parseval: the mean square of a block from its one-sided spectrum.
        spectrum[:, 1:-1, :] *= 2.0
        power[first:first + 512] = np.sum(spectrum * gain[None, :, None], axis=(1, 2)) / (block * block)
    with np.errstate(divide="ignore"):
        # Momentary (400 ms) and short-term (3 s) loudness, ten a second.
        momentary = -0.691 + 10.0 * np.log10(np.convolve(power, np.ones(4) / 4, "valid"))
        short = -0.691 + 10.0 * np.log10(np.convolve(power, np.ones(30) / 30, "valid"))
    gated = momentary[momentary > -70.0]
    if gated.size == 0:
        return -math.inf, 0.0
    mean_power = lambda v: np.mean(10.0 ** ((v + 0.691) / 10.0))
    relative = -0.691 + 10.0 * math.log10(mean_power(gated)) - 10.0
    integrated = -0.691 + 10.0 * math.log10(mean_power(gated[gated > relative]))
    short = short[short > -70.0]
    short_mean = -0.691 + 10.0 * math.log10(mean_power(short))
    short = short[short > short_mean - 20.0]
    lra = float(np.percentile(short, 95) - np.percentile(short, 10))
    return integrated, lra


def write_spectrogram(path, spectra, freqs, block_seconds, sections, height=400):
    """A PNG of the spectrogram: time across, frequency up on a log scale from
    20 Hz to 22 kHz, 90 dB of range; white ticks mark the sections' starts."""
    width = len(spectra)
    edges = np.geomspace(20.0, freqs[-1], height + 1)
    rows = np.zeros((height, width))
    for r in range(height):
        band = (freqs >= edges[r]) & (freqs < edges[r + 1])
        if not band.any():
            band = np.zeros_like(band)
            band[min(len(freqs) - 1, np.searchsorted(freqs, edges[r]))] = True
        rows[height - 1 - r] = spectra[:, band].mean(axis=1)
    with np.errstate(divide="ignore"):
        level = 10.0 * np.log10(rows + 1e-30)
    level = np.clip((level - (level.max() - 90.0)) / 90.0, 0.0, 1.0)
    # Dark blue through red to yellow.
    rgb = np.stack([np.clip(2.0 * level, 0, 1), np.clip(2.0 * level - 1.0, 0, 1),
                    np.clip(0.5 - np.abs(level - 0.35) * 1.4, 0, 1) + 0.1 * (1 - level)], axis=2)
    image = (rgb * 255).astype(np.uint8)
    for _, start, _ in sections:
        column = int(start / block_seconds)
        if 0 < column < width:
            image[:12, column] = 255
    raw = b"".join(b"\0" + image[y].tobytes() for y in range(height))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def parse_sections(text, bar, seconds):
    marks = []
    for item in text.split(","):
        name, _, at = item.strip().partition("@")
        if not name or not at:
            sys.exit(f"bad section mark {item!r}: expected NAME@BAR or NAME@SECONDSs")
        start = float(at[:-1]) if at.endswith("s") else (float(at) - 1.0) * bar
        if start < seconds:
            marks.append((name, start))
    marks.sort(key=lambda m: m[1])
    return [(name, start, end) for (name, start), (_, end) in zip(marks, marks[1:] + [("", seconds)])]


def main():
    parser = argparse.ArgumentParser(description="Levels, spectrum and form figures of a rendered song.")
    parser.add_argument("wav")
    parser.add_argument("--sections", default=DEFAULT_SECTIONS,
                        help="comma-separated NAME@BAR (or NAME@SECONDSs) marks; a section runs to the "
                             "next mark; a section named 'fade' starts the fade (default: the built-in song's)")
    parser.add_argument("--fade-start", type=float, default=None,
                        help="second at which the fade begins (default: the 'fade' section, else 25 s before the end)")
    parser.add_argument("--bar", type=float, default=BAR_SECONDS, help="length of a bar in seconds")
    parser.add_argument("--markdown", action="store_true", help="print the section table as Markdown")
    parser.add_argument("--spectrogram", metavar="PNG", help="also draw the spectrogram into this PNG file")
    parser.add_argument("--check", action="store_true", help="exit 1 if a target is missed")
    args = parser.parse_args()

    rate, pcm = read_frames(args.wav)
    frames = len(pcm)
    seconds = frames / rate
    if frames < rate * 10:
        sys.exit(f"{args.wav}: {seconds:.2f} s is too short to measure (at least 10 s)")
    x = pcm.astype(np.float64) / 32768.0
    sections = parse_sections(args.sections, args.bar, seconds) if args.sections else []
    fade_start = args.fade_start
    if fade_start is None:
        fade_start = next((s for name, s, _ in sections if name == "fade"), seconds - 25.0)
    fade_start = min(max(fade_start, 10.0), seconds)

    def level(start, end):
        return mean_square_db(x[int(start * rate):int(end * rate)])

    def window_levels(width, last, hop=1.0):
        starts = np.arange(0.0, last - width + 1e-9, hop)
        return [(s, level(s, s + width)) for s in starts]

    # Clipped frames, in all and per bar.
    clipped = np.any((pcm == 32767) | (pcm == -32768), axis=1)
    bar_frames = args.bar * rate
    clipped_bars = {}
    for index in np.flatnonzero(clipped):
        bar = int(index / bar_frames) + 1
        clipped_bars[bar] = clipped_bars.get(bar, 0) + 1

    seconds_levels = window_levels(1.0, seconds)
    loudest_at, loudest = max(seconds_levels, key=lambda p: p[1])
    eights = window_levels(8.0, fade_start)
    loud8 = max(eights, key=lambda p: p[1])
    quiet8 = min(eights, key=lambda p: p[1])
    fives = window_levels(5.0, fade_start)
    quiet5 = min(fives, key=lambda p: p[1])
    # Bar levels, and the 32-second stretch whose bars span the least.
    bar_count = int(fade_start / args.bar)
    bar_levels = [level(b * args.bar, (b + 1) * args.bar) for b in range(bar_count)]
    span_bars = max(1, int(round(32.0 / args.bar)))
    flattest = (0, math.inf)
    for b in range(0, max(0, bar_count - span_bars + 1)):
        chunk = bar_levels[b:b + span_bars]
        flattest = min(flattest, (b, max(chunk) - min(chunk)), key=lambda p: p[1])
    main_part = level(0.0, fade_start)
    last_ten = level(seconds - 10.0, seconds)
    integrated, lra = loudness(x, rate)

    spectra, freqs = block_spectra(x, rate, 8192)
    block_seconds = 8192 / rate
    whole = octave_levels(spectra.mean(axis=0), freqs)
    if args.spectrogram:
        write_spectrogram(args.spectrogram, spectra, freqs, block_seconds, sections)

    print(f"length              {seconds:8.2f} s ({frames:,} frames, {seconds / args.bar:.1f} bars)")
    print(f"clipped frames      {int(clipped.sum()):8,d}" +
          ("" if not clipped_bars else "   per bar: " +
           ", ".join(f"{b}:{n}" for b, n in sorted(clipped_bars.items()))))
    print(f"loudest second      {loudest:8.2f} dBFS at {loudest_at:.0f} s")
    print(f"loudest 8 s         {loud8[1]:8.2f} dBFS from {loud8[0]:.0f} s")
    print(f"quietest 8 s        {quiet8[1]:8.2f} dBFS from {quiet8[0]:.0f} s "
          f"({loud8[1] - quiet8[1]:.1f} dB under the loudest; before the fade at {fade_start:.1f} s)")
    print(f"quietest 5 s        {quiet5[1]:8.2f} dBFS from {quiet5[0]:.0f} s")
    if math.isinf(flattest[1]):
        print("flattest 32 s           none: shorter than 32 s before the fade")
    else:
        print(f"flattest 32 s       {flattest[1]:8.2f} dB between its bars, from bar {flattest[0] + 1}")
    print(f"main part           {main_part:8.2f} dBFS (0 to {fade_start:.1f} s)")
    print(f"last 10 s           {last_ten:8.2f} dBFS ({main_part - last_ten:.1f} dB under the main part)")
    print(f"loudness            {integrated:8.2f} LUFS integrated, range {lra:.1f} LU")
    header = "".join(f"{(f'{c / 1000:g}k' if c >= 1000 else f'{c:g}'):>7}" for c in OCTAVES)
    print(f"octave bands (dB of the whole){header}")
    print(f"  whole song                  " + "".join(f"{v:7.1f}" for v in whole))
    long_term = spectra.mean(axis=0)
    print(f"low end             {range_share(long_term, freqs, 20, 200) - range_share(long_term, freqs, 200, 2000):+8.2f} dB "
          "(below 200 Hz against 200 Hz-2 kHz)")

    rows = []
    for name, start, end in sections:
        first, last = int(start / block_seconds), max(int(start / block_seconds) + 1, int(end / block_seconds))
        spectrum = spectra[first:last].mean(axis=0)
        rows.append((name, start, end, level(start, end), octave_levels(spectrum, freqs),
                     range_share(spectrum, freqs, 20, 200) - range_share(spectrum, freqs, 200, 2000)))
    if rows:
        print("sections (octave bands relative to the section; low-mid: below 200 Hz against 200 Hz-2 kHz)")
        if args.markdown:
            print("\n| section | bars | seconds | level dBFS | low-mid dB | " +
                  " | ".join(f"{c:g}" for c in OCTAVES) + " |")
            print("|---" * (5 + len(OCTAVES)) + "|")
        for name, start, end, lvl, octs, low_mid in rows:
            bars = f"{start / args.bar + 1:.0f}-{end / args.bar:.0f}"
            if args.markdown:
                print(f"| {name} | {bars} | {start:.0f}-{end:.0f} | {lvl:.1f} | {low_mid:+.1f} | " +
                      " | ".join(f"{v:.1f}" for v in octs) + " |")
            else:
                print(f"  {name:8} {bars:>7} {start:6.1f}-{end:6.1f} s {lvl:7.2f} dBFS  low-mid {low_mid:+5.1f}" +
                      "".join(f"{v:7.1f}" for v in octs))

    if not args.check:
        return 0
    failures = []
    lo, hi = TARGETS["length"]
    if not lo <= seconds <= hi:
        failures.append(f"length {seconds:.1f} s outside {lo:g}-{hi:g} s")
    if clipped.any():
        failures.append(f"{int(clipped.sum())} clipped frames")
    lo, hi = TARGETS["loudest second"]
    if not lo <= loudest <= hi:
        failures.append(f"loudest second {loudest:.2f} dBFS outside {lo:g} to {hi:g}")
    if main_part - last_ten < TARGETS["fade"]:
        failures.append(f"fade {main_part - last_ten:.1f} dB, under {TARGETS['fade']:g}")
    if quiet5[1] < TARGETS["quiet floor"]:
        failures.append(f"5 s from {quiet5[0]:.0f} s at {quiet5[1]:.1f} dBFS, under {TARGETS['quiet floor']:g}")
    first_high = OCTAVES.index(2000)
    for i in range(first_high, len(OCTAVES)):
        if whole[i] > whole[i - 1] - TARGETS["octave step"]:
            failures.append(f"octave {OCTAVES[i]:g} Hz {whole[i - 1] - whole[i]:.1f} dB under "
                            f"{OCTAVES[i - 1]:g} Hz (at least {TARGETS['octave step']:g})")
    top = max(whole)
    for centre, key in ((8000, "8k under loudest"), (16000, "16k under loudest")):
        gap = top - whole[OCTAVES.index(centre)]
        if gap < TARGETS[key]:
            failures.append(f"octave {centre:g} Hz {gap:.1f} dB under the loudest (at least {TARGETS[key]:g})")
    if loud8[1] - quiet8[1] < TARGETS["stretch contrast"]:
        failures.append(f"loudest and quietest 8 s only {loud8[1] - quiet8[1]:.1f} dB apart")
    if flattest[1] <= TARGETS["flat stretch"]:
        failures.append(f"32 s from bar {flattest[0] + 1} within {flattest[1]:.2f} dB")
    if failures:
        print("missed:\n  " + "\n  ".join(failures))
        return 1
    print("all targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
