#!/usr/bin/env python3
"""Refuses the song format's numbers written out where their names belong.

Every number of the image format is named once, in src/song/format.h; a
source that writes one of them as a literal restates it, and the next change
to the format misses it. This check runs in the test command and fails on
each such literal, with its file and line. Comments are not code: a comment
may give a derivation in numbers.

Usage: check-named-constants.py [ROOT]   (default: the project this script is in)
"""
import pathlib
import re
import sys

# What each refused literal stands for, the pattern that finds it, the
# folders it is refused in, and the name to use instead. Tests write the
# container header and the hold bit by name too; a test's expected ticks and
# rows stay written out (an expectation is a second statement of the number).
RULES = [
    ("the image's magic as bytes", r"'S'\s*,\s*'G'\s*,\s*'I'\s*,\s*'M'", ("src", "tools", "tests"), "kImageMagic"),
    ("the image's magic as text", r'"SGIM"', ("src", "tools"), "kImageMagic"),
    ("the hold bit of a segment word", r"\b0[xX]8000[uU]?\b", ("src", "tools", "tests"), "kHoldSegment"),
    ("the ticks mask of a segment word", r"\b0[xX]7[fF]{3}[uU]?\b", ("src", "tools", "tests"), "kSegmentTicksMask"),
    ("the rows of the automation table", r"\b1879\b", ("src", "tools"), "kAutomationRows"),
    ("the samples of a note tick", r"\b1378\b", ("src", "tools"), "kNoteTick"),
    ("the samples of an automation tick", r"\b1102\b", ("src", "tools"), "kAutomationTick"),
    ("the pattern area's limit", r"\b65535\b", ("src", "tools"), "kMaxPatternArea or kEndOfPattern"),
]

# The same digits meaning something else: file, literal, what it is.
ALLOWED = [
    ("src/compiler/import/midi_reader.cpp", "0x8000", "a MIDI file's division flag for SMPTE time"),
    ("src/compiler/parse/parse_context.h", "65535", "the cap of a pattern reference's repeat count"),
    ("tools/songtool/cmd_screen.cpp", "65535", "the largest window size"),
]

HOME = "src/song/format.h"


def code_lines(text):
    """The text line by line, comments blanked (string literals kept)."""
    out = []
    in_block = False
    for line in text.split("\n"):
        kept = []
        i = 0
        in_string = None
        while i < len(line):
            c = line[i]
            if in_block:
                if line.startswith("*/", i):
                    in_block = False
                    i += 2
                else:
                    i += 1
                continue
            if in_string:
                kept.append(c)
                if c == "\\" and i + 1 < len(line):
                    kept.append(line[i + 1])
                    i += 2
                    continue
                if c == in_string:
                    in_string = None
                i += 1
                continue
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_block = True
                i += 2
                continue
            if c in "\"'":
                in_string = c
            kept.append(c)
            i += 1
        out.append("".join(kept))
    return out


def faults_in(root):
    faults = []
    for name, pattern, folders, instead in RULES:
        regex = re.compile(pattern)
        for folder in folders:
            for path in sorted((root / folder).rglob("*")):
                if path.suffix not in (".h", ".cpp") or not path.is_file():
                    continue
                rel = path.relative_to(root).as_posix()
                if rel == HOME:
                    continue
                lines = code_lines(path.read_text(encoding="utf-8", errors="replace"))
                for number, line in enumerate(lines, 1):
                    for match in regex.finditer(line):
                        literal = match.group(0).lower().rstrip("u")
                        if any(rel == f and literal == a.lower() for f, a, _ in ALLOWED):
                            continue
                        faults.append(f"{rel}:{number}: {match.group(0)} is {name}: use {instead} (song/format.h)")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    if not (root / "src").is_dir():
        print(f"check-named-constants: {root} has no src folder", file=sys.stderr)
        return 2
    faults = faults_in(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-named-constants: {len(faults)} literal(s) that song/format.h names", file=sys.stderr)
        return 1
    print("check-named-constants: every format number is written by its name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
