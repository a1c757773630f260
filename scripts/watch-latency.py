#!/usr/bin/env python3
"""Edit-to-hear latency of `songtool play --watch`, and the start-up time of
`songtool play --from`, measured at the device.

The device is ALSA's file plugin writing into a FIFO that this script reads
at the pace of real time (176,400 bytes a second, the pipe shrunk to one
page), so the time a frame arrives here is the time the device would play it.

watch BAR: plays a copy of the built-in song's source from BAR with --watch;
  once a second of sound has arrived, saves the copy with a master level
  change at the third beat of BAR (one second in: where it plays) and reports
  the time from the save to the first frame that differs from the old song
  arriving here.
from BAR: plays the built-in song from BAR twice; reports the time from the
  program's start to its first frame arriving, for each.

Usage: watch-latency.py SONGTOOL SONG_DIR (watch|from) BAR...
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

RATE = 44100 * 4
F_SETPIPE_SZ = 1031


class PacedReader(threading.Thread):
    """Reads the FIFO at real-time pace, logging when each byte arrived."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.data = bytearray()
        self.log = []  # (monotonic time, bytes read so far)
        self.stop = False

    def run(self):
        fd = os.open(self.path, os.O_RDONLY)
        fcntl.fcntl(fd, F_SETPIPE_SZ, 4096)
        start = None
        while not self.stop:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            now = time.monotonic()
            if start is None:
                start = now
            self.data += chunk
            self.log.append((now, len(self.data)))
            # Keep to real time: wait until the bytes read so far are due.
            due = start + len(self.data) / RATE
            if due > time.monotonic():
                time.sleep(due - time.monotonic())
        os.close(fd)

    def arrival(self, byte):
        for t, n in self.log:
            if n > byte:
                return t
        return None

    def wait_bytes(self, count, timeout=60):
        end = time.monotonic() + timeout
        while len(self.data) < count and time.monotonic() < end:
            time.sleep(0.005)


def device(work):
    fifo = os.path.join(work, "device.fifo")
    os.mkfifo(fifo)
    conf = os.path.join(work, "alsa.conf")
    with open(conf, "w") as f:
        f.write('pcm.!default { type file; slave.pcm { type null }; file "%s"; format "raw" }\n' % fifo)
    env = dict(os.environ, ALSA_CONFIG_PATH=conf, HOME=work)
    return fifo, env


def render(songtool, args, work):
    out = os.path.join(work, "render.raw")
    subprocess.run([songtool, "render", *args, "--raw", "-o", out], check=True, stderr=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def with_level(text, bar):
    """The source with `at BAR:3 level 1` in its master section, in order."""
    lines = text.split("\n")
    start = lines.index("master")
    at = start + 1
    while at < len(lines) and lines[at].startswith("  at bar ") and int(lines[at].split()[2]) <= bar:
        at += 1
    lines.insert(at, "  at %d:3 level 1" % bar)
    return "\n".join(lines)


def watch(songtool, song_dir, bar):
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, "song")
        shutil.copytree(song_dir, src)
        path = os.path.join(src, "song.txt")
        with open(path) as f:
            original = f.read()
        old = render(songtool, [path, "--from", "bar %d" % bar], work)
        fifo, env = device(work)
        reader = PacedReader(fifo)
        reader.start()
        play = subprocess.Popen([songtool, "play", path, "--watch", "--from", "bar %d" % bar], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        reader.wait_bytes(RATE)
        saved = time.monotonic()
        with open(path + ".new", "w") as f:
            f.write(with_level(original, bar))
        os.replace(path + ".new", path)
        reader.wait_bytes(len(reader.data) + 3 * RATE)
        play.kill()
        play.wait()
        reader.stop = True
        heard = bytes(reader.data)
        first = next((i for i in range(0, min(len(heard), len(old)), 4) if heard[i:i + 4] != old[i:i + 4]), None)
        if first is None:
            return "bar %d: SKIPPED, the change was not heard" % bar
        arrived = reader.arrival(first)
        return "bar %d: %.0f ms from the save to the changed sound at the device" % (bar, (arrived - saved) * 1000)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def start_up(songtool, bar):
    work = tempfile.mkdtemp()
    try:
        times = []
        for _ in range(2):
            fifo, env = device(work)
            reader = PacedReader(fifo)
            reader.start()
            began = time.monotonic()
            play = subprocess.Popen([songtool, "play", "--from", "bar %d" % bar, "--to", "bar %d" % (bar + 1)],
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            reader.wait_bytes(1)
            times.append((reader.log[0][0] - began) * 1000 if reader.log else float("nan"))
            play.kill()
            play.wait()
            reader.stop = True
            os.unlink(fifo)
        return "bar %d: first play %.0f ms, then %.0f ms from the start to the first frame at the device" % (
            bar, times[0], times[1])
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    songtool, song_dir, what = sys.argv[1:4]
    for bar in map(int, sys.argv[4:]):
        print(watch(songtool, song_dir, bar) if what == "watch" else start_up(songtool, bar), flush=True)


if __name__ == "__main__":
    main()
