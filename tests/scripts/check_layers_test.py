#!/usr/bin/env python3
"""cmake/check_layers.cmake on small trees: which includes it refuses."""

import os
import pathlib
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "check_layers.cmake")

# Every tree holds these headers besides the case's source.
HEADERS = ["song/format.h", "engine/engine.h", "compiler/parse/song_parser.h", "player/start_player.h"]

# (the source, its include line, refused)
CASES = [
    ("engine/engine.cpp", '#include "song/format.h"', False),
    ("engine/engine.cpp", "#include <song/format.h>", False),
    ("engine/engine.cpp", '#include "engine.h"', False),
    ("engine/engine.cpp", "#include <vector>", False),
    ("engine/engine.cpp", '#include "../song/format.h"', False),
    ("song/song_reader.cpp", '#include "engine/engine.h"', True),
    ("song/song_reader.cpp", '#include "../engine/engine.h"', True),
    ("song/song_reader.cpp", "#include <engine/engine.h>", True),
    ("song/song_reader.cpp", "  #  include <player/start_player.h>", True),
    ("compiler/parse/song_parser.cpp", '#include "engine/engine.h"', True),
    ("compiler/decompile/decompiler.cpp", '#include "../parse/song_parser.h"', False),
    ("compiler/decompile/decompiler.cpp", '#include "compiler/parse/song_parser.h"', False),
    ("engine/engine.cpp", '#include "../compiler/parse/song_parser.h"', True),
    ("engine/engine.cpp", '#include "../../tests/fake.h"', True),
    ("newfolder/thing.cpp", '#include "song/format.h"', True),
    ("stray.cpp", "", True),
]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for source, line, refused in CASES:
            with self.subTest(source=source, line=line), tempfile.TemporaryDirectory() as root:
                for header in HEADERS:
                    path = pathlib.Path(root, "src", header)
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.touch()
                pathlib.Path(root, "tests").mkdir()
                pathlib.Path(root, "tests", "fake.h").touch()
                path = pathlib.Path(root, "src", source)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(line + "\n")
                run = subprocess.run(["cmake", f"-DSOURCE_DIR={root}", "-P", SCRIPT], capture_output=True, text=True)
                self.assertEqual(run.returncode != 0, refused, run.stdout + run.stderr)
                if refused:
                    self.assertIn(f"src/{source}", run.stderr)


if __name__ == "__main__":
    unittest.main()
