#!/usr/bin/env python3
"""scripts/check-named-constants.py on one-file trees: which literals it
refuses, and where it lets the same digits be."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-named-constants.py")

# (file, its text, refused)
CASES = [
    ("src/compiler/decompile/decompiler.cpp", "if (w & 0x8000) hold();", True),
    ("tools/songtool/cmd_speak.cpp", "ticks = v * 44100.0 / 1102.0;", True),
    ("src/song/song_writer.cpp", "out = {'S', 'G', 'I', 'M', 1, 0};", True),
    ("tests/song/reader_test.cpp", "Bytes b = {'S','G','I','M'};", True),
    ("src/speech/speech_encoder.cpp", 'msg << "of 1879 rows";', True),
    ("src/song/format.h", "constexpr uint16_t kHoldSegment = 0x8000;", False),
    ("src/synth/kernels.h", "// 440 Hz over 1378 samples, in a comment", False),
    ("src/synth/kernels.h", "/* 1102 samples\n   and 1879 rows */ int x;", False),
    ("tests/sequencer/scheduler_test.cpp", "EXPECT_EQ(end, 1378u);", False),
    ("src/compiler/import/midi_reader.cpp", "if (division & 0x8000) smpte();", False),
    ("src/compiler/decompile/decompiler.cpp", "int x = 18790;  // not a format number", False),
    ("tools/songtool/output_name.cpp", 'if (extension == "sgim") return image;', False),
]


class CheckNamedConstants(unittest.TestCase):
    def test_cases(self):
        for rel, text, refused in CASES:
            with self.subTest(file=rel, text=text), tempfile.TemporaryDirectory() as root:
                path = pathlib.Path(root, rel)
                path.parent.mkdir(parents=True)
                path.write_text(text + "\n")
                pathlib.Path(root, "src").mkdir(exist_ok=True)
                run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
                self.assertEqual(run.returncode, 1 if refused else 0, run.stdout + run.stderr)
                if refused:
                    self.assertIn(f"{rel}:1:", run.stderr)


if __name__ == "__main__":
    unittest.main()
