#!/usr/bin/env python3
"""`songtool play`: Right on a terminal moves a bar on at once. What the
device still holds of the old place is cut, not played out (up to two
buffers, 400 ms), and from the jump on the device gets exactly the frames a
render gives from there.

The device is the paced FIFO of scripts/watch-latency.py; the key comes
through a pseudo-terminal. Usage: seek_cut_test.py SONGTOOL
"""
import importlib.util
import os
import pty
import shutil
import signal
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("latency", os.path.join(HERE, "..", "..", "scripts", "watch-latency.py"))
latency = importlib.util.module_from_spec(found)
found.loader.exec_module(latency)

BUFFER_BYTES = 8816 * 4


def main():
    songtool = sys.argv[1]
    work = tempfile.mkdtemp()
    try:
        fifo, env = latency.device(work)
        reader = latency.PacedReader(fifo)
        reader.start()
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(songtool, [songtool, "play", "--from", "bar 8"], env)
        reader.wait_bytes(latency.RATE // 2)
        pressed = len(reader.data)
        os.write(terminal, b"\x1b[C")
        reader.wait_bytes(pressed + latency.RATE)
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        reader.stop = True
        heard = bytes(reader.data)

        whole = latency.render(songtool, ["--from", "bar 8", "--to", "bar 12"], work)
        jump = next((i for i in range(0, min(len(heard), len(whole)), 4) if heard[i:i + 4] != whole[i:i + 4]), None)
        if jump is None:
            sys.exit("FAIL: the key did not move the sound")
        target = whole.find(heard[jump:jump + 8192])
        if target <= jump:
            sys.exit("FAIL: after the key the sound is not the song further on")
        count = min(len(heard) - jump, len(whole) - target)
        if heard[jump:jump + count] != whole[target:target + count]:
            sys.exit("FAIL: from the jump on the sound is not the render from there")
        late = jump - pressed
        # The old code played both queued buffers out first: at least a buffer and a half.
        if late >= 3 * BUFFER_BYTES // 2:
            sys.exit("FAIL: %.0f ms of the old place played after the key: the queue was not cut" % (late / latency.RATE * 1000))
        print("passed: Right moved %.2f s on after %.0f ms of the old place; exact from the jump (%.1f s compared)"
              % ((target - jump) / latency.RATE, late / latency.RATE * 1000, count / latency.RATE))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
