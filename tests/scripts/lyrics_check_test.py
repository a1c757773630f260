#!/usr/bin/env python3
"""scripts/lyrics-check.py on a placed piece exactly as `songtool speak --at`
writes it today, included by a one-line song: the script takes the piece's
text, bus and rows from its top, finds where the song's vocoder block plays
them, and hears the words there. A file without those lines is refused.

    lyrics_check_test.py SONGTOOL

Needs pocketsphinx and sox, as lyrics-check.py does: skipped without them,
failed under CI=true."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lyrics-check.py")
SONGTOOL = sys.argv.pop(1) if len(sys.argv) > 1 else "build/dev/songtool"


class LyricsCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.piece = os.path.join(self.dir.name, "words-home.txt")
        self.song = os.path.join(self.dir.name, "song.txt")
        # Bus B, from automation tick 200 (5 s), on rows that do not start at 0.
        subprocess.run([SONGTOOL, "speak", "we are going home", "--bus", "B", "--at", "200", "--rows", "100",
                        "-o", self.piece], check=True, capture_output=True)
        with open(self.song, "w") as f:
            f.write('include "words-home.txt"\n')

    def tearDown(self):
        self.dir.cleanup()

    def check(self):
        run = subprocess.run([sys.executable, SCRIPT, "--songtool", SONGTOOL, "--song", self.song,
                              "--min-accuracy", "0.5", "--min-full-accuracy", "0.5", "--min-margin", "6"],
                             capture_output=True, text=True)
        if run.returncode == 2 and "is missing" in run.stderr:
            if os.environ.get("CI") == "true":
                self.fail(run.stderr + "(CI=true: every check must run; scripts/install-deps.sh installs it)")
            self.skipTest(run.stderr.strip())
        return run

    def test_a_placed_piece_is_heard_where_the_song_plays_it(self):
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"\nB +5\.0- +6\.\d .*'we are going home' ->")

    def test_a_file_without_the_pieces_head_is_refused(self):
        with open(self.piece) as f:
            lines = [line for line in f if not line.startswith("# Voice ")]
        with open(self.piece, "w") as f:
            f.writelines(lines)
        run = self.check()
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("words-home.txt is not a songtool speak piece", run.stderr)


if __name__ == "__main__":
    unittest.main()
