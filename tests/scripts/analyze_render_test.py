#!/usr/bin/env python3
"""scripts/analyze-render.py on small made-up recordings whose figures are
known: a quiet tone with a few clamped frames, white noise, a mono file."""

import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "analyze-render.py")
RATE = 44100


def write_wav(path, frames, channels=2):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack(f"<{channels}h", *f) for f in frames))


def analyze(path, *options):
    run = subprocess.run([sys.executable, SCRIPT, path, *options], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


class AnalyzeRender(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        # 12 s of a 1 kHz tone at a tenth of full scale in both channels, and
        # three frames pinned to full scale in the second bar (at 2.5 s).
        cls.tone = os.path.join(cls.dir.name, "tone.wav")
        frames = []
        for i in range(12 * RATE):
            v = int(round(3276.8 * math.sin(2 * math.pi * 1000 * i / RATE)))
            frames.append((v, v))
        for i in range(3):
            frames[int(2.5 * RATE) + i] = (32767, -100)
        write_wav(cls.tone, frames)
        # 12 s of white noise: every octave 3 dB above the one beneath.
        cls.noise = os.path.join(cls.dir.name, "noise.wav")
        rnd = random.Random(7)
        write_wav(cls.noise, [(rnd.randint(-3000, 3000), rnd.randint(-3000, 3000)) for _ in range(12 * RATE)])

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_tone_levels_loudness_and_clamped_frames(self):
        code, out = analyze(self.tone, "--sections", "first@1,second@4")
        self.assertEqual(code, 0, out)
        # RMS of a sine at amplitude 0.1 against a full-scale square: -23.01 dB.
        self.assertRegex(out, r"main part\s+-23\.01 dBFS")
        self.assertRegex(out, r"flattest 32 s\s+none: shorter than 32 s")
        # K-weighted, a 1 kHz tone in both channels reads its peak level in LUFS.
        loudness = float(re.search(r"loudness\s+(\S+) LUFS", out).group(1))
        self.assertAlmostEqual(loudness, -20.0, delta=0.2)
        self.assertRegex(out, r"range 0\.0 LU")
        self.assertRegex(out, r"clipped frames\s+3\s+per bar: 2:3")
        # All the tone's power sits in the 1 kHz octave, in both sections.
        whole = re.search(r"whole song\s+(.*)", out).group(1).split()
        self.assertAlmostEqual(float(whole[5]), 0.0, delta=0.1)
        self.assertRegex(out, r"first\s+1-3 .*\n\s+second\s+4-6 ")

    def test_check_names_every_missed_target(self):
        code, out = analyze(self.tone, "--check")
        self.assertEqual(code, 1)
        for miss in ("length 12.0 s outside 150-210 s", "3 clipped frames", "loudest second -22.98 dBFS outside",
                     "loudest and quietest 8 s only"):
            self.assertIn(miss, out)
        code, out = analyze(self.noise, "--check")
        self.assertEqual(code, 1)
        for centre in ("2000", "4000", "8000", "16000"):
            self.assertRegex(out, rf"octave {centre} Hz -?\d+\.\d dB under {int(centre) // 2} Hz")
        self.assertRegex(out, r"octave 16000 Hz -?\d+\.\d dB under the loudest")

    def test_refuses_what_it_cannot_measure(self):
        mono = os.path.join(self.dir.name, "mono.wav")
        write_wav(mono, [(0,)] * RATE, channels=1)
        code, out = analyze(mono)
        self.assertNotEqual(code, 0)
        self.assertIn("expected 16-bit stereo PCM", out)
        short = os.path.join(self.dir.name, "short.wav")
        write_wav(short, [(0, 0)] * RATE)
        code, out = analyze(short)
        self.assertNotEqual(code, 0)
        self.assertIn("too short to measure", out)


if __name__ == "__main__":
    unittest.main()
