#!/usr/bin/env python3
"""The end of a trace at the five speeds of the settings window, over linesim at its rate: a
program prints about 1.5 s of line time (and 4 s at 115200); how long its output took to arrive,
and how quiet the line was between its last byte and the end marker "+++" (nothing may follow
the marker: a run that gets anything else reports so).

usage: bench/trace_end.py [BIN_DIR]   (default build/default/bin)
"""
import os
import select
import stat
import subprocess
import tempfile
import time

from line_rates import BIN, answer, frame, open_raw, stop

CASES = ((9600, 1.5), (19200, 1.5), (38400, 1.5), (57600, 1.5), (115200, 1.5), (115200, 4.0))


def arrivals(fd, limit):
    """(time, bytes) of each read until "+++" came and a second passed, or the limit."""
    got = []
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if select.select([fd], [], [], 0.05)[0]:
            got.append((time.monotonic(), os.read(fd, 4096)))
        elif got and b"".join(b for _, b in got).endswith(b"+++") and \
                time.monotonic() - got[-1][0] > 1.0:
            break
    return got


def trace_end(baud, seconds):
    size = int(baud / 10 * seconds)
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "DATA.TXT"), "wb") as f:
            f.write((b"x" * 63 + b"\n") * (size // 64))
        script = os.path.join(root, "LOTS.SH")
        with open(script, "w") as f:
            f.write("#!/bin/sh\ncat DATA.TXT\n")
        os.chmod(script, stat.S_IRWXU)
        sim = subprocess.Popen([f"{BIN}/linesim", "--baud", str(baud)], stdout=subprocess.PIPE)
        client = sim.stdout.readline().decode().strip()
        server = sim.stdout.readline().decode().strip()
        srv = subprocess.Popen([f"{BIN}/cvserver", "--line", server, "--baud", str(baud),
                                "--drive", f"C={root}"], stdout=subprocess.DEVNULL)
        try:
            fd = open_raw(client)
            time.sleep(0.5)
            os.read(fd, 4096) if select.select([fd], [], [], 0.5)[0] else None
            t0 = time.monotonic()
            os.write(fd, frame(0x0A, 0x1C, b"LOTS.SH"))
            status, _ = answer(fd, 2.0)
            got = arrivals(fd, 60)
        finally:
            stop(srv)
            stop(sim)
    text = b"".join(b for _, b in got)
    expected = size // 64 * 65  # each line feed arrives as CR LF
    if not text.endswith(b"+++") or len(text) != expected + 3:
        return f"{baud:6}  answer {status}  {len(text)} of {expected + 3} bytes, no clean end"
    # Reads are stamped when they return: the one with the last output byte, and the one with
    # the marker's first byte.
    count, last_output, marker = 0, None, None
    for at, chunk in got:
        if last_output is None and count + len(chunk) >= expected:
            last_output = at
        if marker is None and count + len(chunk) > expected:
            marker = at
        count += len(chunk)
    line = expected * 10 / baud
    return (f"{baud:6}  {expected:6} bytes  {line:5.2f} s  {last_output - t0:5.2f} s  "
            f"{marker - last_output:5.2f} s")

if __name__ == "__main__":
    # Each run checks that exactly the output and "+++" arrived, with a second of quiet after.
    print("  baud   output        line    last output  quiet before +++")
    for baud, seconds in CASES:
        print(trace_end(baud, seconds))
