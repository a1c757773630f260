#!/usr/bin/env python3
"""Word accuracy of speech said by a vocoder bus, as a recogniser hears it.

Each text is made into a song by `songtool speak`, compiled and rendered by
`songtool render`, and given to pocketsphinx (Debian's, with its US English
model): digit strings with a digit grammar, sentences (a harder set and a
plainer one) with the open language model. The unprocessed espeak-ng speech is measured the same way for
comparison. Usage:

  scripts/speech-check.py --songtool build/dev/songtool [--quick]
                          [--layouts default,speech,speech-wide] [--no-raw]
                          [--min-digits P] [--min-sentences P] [--min-plain P]
                          [--sets digits,sentences,plain]
                          [--limit N] [--pick 2,5,7]
                          [--sentences-file FILE]
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

DIGITS = [
    "three one four one five nine", "two seven one eight two eight", "one four one four two one",
    "six zero two two one four", "nine eight seven six five four", "five five five one two three",
    "four two nine seven three six", "eight one six zero five two", "seven seven three nine one zero",
    "zero four eight two six nine", "two three five seven one one", "six one eight nine three four",
]
SENTENCES = [
    "the birch canoe slid on the smooth planks", "glue the sheet to the dark blue background",
    "it is easy to tell the depth of a well", "these days a chicken leg is a rare dish",
    "rice is often served in round bowls", "the juice of lemons makes fine punch",
    "the box was thrown beside the parked truck", "the hogs were fed chopped corn and garbage",
    "four hours of steady work faced us", "a large size in stockings is hard to sell",
    "the boy was there when the sun rose", "a rod is used to catch pink salmon",
    "the source of the huge river is the clear spring", "kick the ball straight and follow through",
    "help the woman get back to her feet", "a pot of tea helps to pass the evening",
    "smoky fires lack flame and heat", "the soft cushion broke the man's fall",
    "the salt breeze came across from the sea", "the girl at the booth sold fifty bonds",
    "the small pup gnawed a hole in the sock", "the fish twisted and turned on the bent hook",
    "press the pants and sew a button on the vest", "the swan dive was far short of perfect",
]
# A second set of plainer sentences, written before any was said through a bus.
PLAIN = [
    "the boys ran down the hill to the old barn", "we had fish and rice for dinner last night",
    "my sister lives in a small house by the lake", "please close the door when you leave the room",
    "the children played in the park after school", "he drove his old car to the city on monday",
    "she reads a book every night before bed", "the train was late because of the snow",
    "i need to buy some milk and bread today", "the water in the river is very cold",
    "they walked home together in the rain", "the baby is sleeping in the next room",
    "we will meet at the station at noon", "the teacher wrote the answer on the board",
    "my father works in a large office downtown", "the cat likes to sit in the warm sun",
    "can you tell me the way to the hospital", "the market opens early in the morning",
    "she put the flowers in a glass of water", "our team won the game by two points",
    "the phone rang while i was eating lunch", "he opened the window to let in fresh air",
    "the weather will be nice this weekend", "we bought a new table for the kitchen",
]
MODEL = "/usr/share/pocketsphinx/model/en-us"
GRAMMAR = """#JSGF V1.0;
grammar digits;
public <digits> = ( zero | one | two | three | four | five | six | seven | eight | nine )+ ;
"""


def word_errors(ref, hyp):
    """Substitutions, deletions and insertions of the best alignment."""
    r, h = ref.split(), hyp.split()
    row = list(range(len(h) + 1))
    for i in range(1, len(r) + 1):
        prev, row[0] = row[0], i
        for j in range(1, len(h) + 1):
            cur = min(row[j] + 1, row[j - 1] + 1, prev + (r[i - 1] != h[j - 1]))
            prev, row[j] = row[j], cur
    return row[len(h)]


def recognise(wav16, grammar):
    cmd = ["pocketsphinx_continuous", "-infile", wav16, "-hmm", MODEL + "/en-us",
           "-dict", MODEL + "/cmudict-en-us.dict", "-logfn", os.devnull]
    if grammar:
        cmd += ["-jsgf", grammar]
    else:
        cmd += ["-lm", MODEL + "/en-us.lm.bin"]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    return " ".join(out.split())


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stderr


CORRELATIONS = {}


def say(args, work, index, text, layout):
    base = os.path.join(work, f"{layout}-{index}")
    if layout == "raw":
        run(["espeak-ng", "-v", args.voice, "-s", str(args.rate), "-w", base + ".wav", text])
    else:
        said = run([args.songtool, "speak", text, "-o", base + ".txt", "--layout", layout, "--voice", args.voice,
                    "--rate", str(args.rate)] + (["--pitch", args.pitch] if args.pitch else []) +
                   args.speak_options.split())
        CORRELATIONS.setdefault(layout, []).append(float(said.split("envelope correlation")[1].split()[0]))
        run([args.songtool, "compile", base + ".txt", "-o", base + ".sgim"])
        run([args.songtool, "render", base + ".sgim", "-o", base + ".wav"])
    # No dither: the same rendering always gives the recogniser the same file.
    run(["sox", "-D", base + ".wav", "-r", "16000", "-c", "1", "-b", "16", base + "-16k.wav"])
    return base + "-16k.wav"


def measure(args, work, layout, texts, grammar, tag):
    def one(item):
        i, text = item
        wav = say(args, work, f"{tag}{i}", text, layout)
        hyp = recognise(wav, grammar)
        return text, hyp, word_errors(text, hyp)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, enumerate(texts)))
    words = sum(len(t.split()) for t, _, _ in results)
    errors = sum(e for _, _, e in results)
    if args.verbose:
        for text, hyp, e in results:
            print(f"  [{layout}] {text!r} -> {hyp!r} ({e} errors)")
    return max(0.0, 1.0 - errors / words)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--songtool", default="build/dev/songtool")
    p.add_argument("--layouts", default="default,speech,speech-wide")
    p.add_argument("--no-raw", action="store_true", help="skip the unprocessed espeak-ng speech")
    p.add_argument("--quick", action="store_true", help="three digit strings through the speech-wide layout only")
    p.add_argument("--voice", default="en-us+klatt")
    p.add_argument("--rate", type=int, default=150)
    p.add_argument("--pitch", default="")
    p.add_argument("--speak-options", default="", help="more options for songtool speak, in one string")
    p.add_argument("--sets", default="digits,sentences,plain", help="which sets to measure")
    p.add_argument("--jobs", type=int, default=2)
    # The floors sit below what speak's default layout measures (docs/speech.md:
    # 93 %, 25 to 28 %, 47 %), far enough for the recogniser's spread.
    p.add_argument("--min-digits", type=float, default=0.8, help="fail below this digit accuracy (0 to 1)")
    p.add_argument("--min-sentences", type=float, default=0.18, help="fail below this sentence accuracy")
    p.add_argument("--min-plain", type=float, default=0.38, help="fail below this accuracy on the plainer sentences")
    p.add_argument("--limit", type=int, default=0, help="only the first N texts of each set")
    p.add_argument("--sentences-file", default="", help="say these sentences (one a line) instead of the built-in ones")
    p.add_argument("--pick", default="", help="only these texts of each set, by number from 0, like 2,5,7")
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args()
    for tool in ("pocketsphinx_continuous", "sox", "espeak-ng"):
        if shutil.which(tool) is None:
            print(f"speech-check: {tool} is missing (scripts/install-deps.sh test installs it)", file=sys.stderr)
            return 2
    layouts = ["speech-wide"] if args.quick else args.layouts.split(",")
    if not args.quick and not args.no_raw:
        layouts.append("raw")
    sets = {"digits": DIGITS[:3] if args.quick else DIGITS, "sentences": SENTENCES, "plain": PLAIN}
    if args.sentences_file:
        with open(args.sentences_file) as f:
            sets["sentences"] = [" ".join(line.lower().split()) for line in f if line.strip()]
    names = ["digits"] if args.quick else [n for n in sets if n in args.sets.split(",")]
    for name in names:
        if args.limit:
            sets[name] = sets[name][:args.limit]
        if args.pick:
            texts = sets[name]
            sets[name] = [texts[int(i)] for i in args.pick.split(",") if int(i) < len(texts)]
    with tempfile.TemporaryDirectory(prefix="speech-check-") as work:
        grammar = os.path.join(work, "digits.gram")
        with open(grammar, "w") as f:
            f.write(GRAMMAR)
        # The floors hold for speak's default layout; the others are measured
        # beside it. Without it, they hold for every layout asked for.
        judged = ["speech-wide"] if "speech-wide" in layouts else [l for l in layouts if l != "raw"]
        floors = {"digits": args.min_digits, "sentences": args.min_sentences, "plain": args.min_plain}
        below = []
        print(f"{'layout':12} {'digits':>8} {'sentences':>10} {'plain':>8} {'envelope correlation (lowest, mean)':>36}")
        for layout in layouts:
            got = {name: measure(args, work, layout, sets[name], grammar if name == "digits" else None, name[0])
                   for name in names}
            if layout in judged:
                below += [f"{name} accuracy {got[name]:.1%} through the {layout} layout is below {floors[name]:.0%}"
                          for name in got if got[name] < floors[name]]
            show = lambda name: f"{got[name]:.1%}" if name in got else "-"
            c = CORRELATIONS.get(layout)
            corr = f"{min(c):.3f}, {sum(c) / len(c):.3f}" if c else "-"
            print(f"{layout:12} {show('digits'):>8} {show('sentences'):>10} {show('plain'):>8} {corr:>36}", flush=True)
    for line in below:
        print(f"speech-check: {line}", file=sys.stderr)
    return 1 if below else 0


if __name__ == "__main__":
    sys.exit(main())
