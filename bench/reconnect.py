#!/usr/bin/env python3
"""Sessions and raw blocks at the five speeds of the settings window, over linesim handing bytes
over as a UART does (--rx-trigger 8), with cvserver's defaults: how long each of two cvctl calls
in a row takes, how soon a raw upload block that stops short is answered after its last byte,
and the default download block with the line time of its raw bytes against the read time-out.

usage: bench/reconnect.py [BIN_DIR]   (default build/default/bin)
"""
import os
import subprocess
import sys
import tempfile
import time
import zlib

from line_rates import BIN, answer, exchange, frame, open_raw, read_exactly, stop

RATES = ((9600, 400), (19200, 200), (38400, 100), (57600, 100), (115200, 100))


def start(baud, root):
    sim = subprocess.Popen([f"{BIN}/linesim", "--baud", str(baud), "--rx-trigger", "8"],
                           stdout=subprocess.PIPE)
    client = sim.stdout.readline().decode().strip()
    server = sim.stdout.readline().decode().strip()
    srv = subprocess.Popen([f"{BIN}/cvserver", "--line", server, "--baud", str(baud),
                            "--drive", f"C={root}", "--drive", "A=" + os.path.join(root, "a")])
    return sim, srv, client


def cvctl_calls(client, baud, timeout):
    times = []
    for _ in range(2):
        t0 = time.monotonic()
        r = subprocess.run([f"{BIN}/cvctl", "--port", client, "--baud", str(baud), "--timeout",
                            str(timeout), "--handshake-timeout", "30000", "drives"],
                           capture_output=True, text=True)
        ok = r.returncode == 0 and r.stdout.startswith("C: *")
        times.append(f"{time.monotonic() - t0:5.2f} s{'' if ok else ' FAILED'}")
    return times


def short_block_answer_ms(fd, baud):
    byte = 10.0 / baud
    block = os.urandom(100)
    exchange(fd, 3, 1, b"SHORT.BIN")
    header = b"%08X%08X%08X%08X" % (100, 1, 1, zlib.crc32(block))
    exchange(fd, 3, 3, header, 0.010)
    os.write(fd, frame(3, 2))
    time.sleep(0.015 + len(frame(3, 2)) * byte)
    t0 = time.monotonic()
    os.write(fd, block[:60])
    status, _ = answer(fd, 2.0)
    took = time.monotonic() - t0
    # From the last byte leaving the client to the answer's last byte arriving, less its line time.
    return status, 1000 * (took - 60 * byte - 19 * byte)


def download_block(fd, baud, root):
    with open(os.path.join(root, "DOWN.BIN"), "wb") as f:
        f.write(os.urandom(2000))
    _, opened = exchange(fd, 4, 21, b"DOWN.BIN")
    _, header = exchange(fd, 4, 22, b"%08X" % 1)
    length = int(header[:8], 16)
    request = frame(4, 23, header)
    os.write(fd, request)
    t0 = time.monotonic() + len(request) * 10.0 / baud  # the request has left the client
    got = read_exactly(fd, length, 5)
    took = time.monotonic() - t0
    exchange(fd, 4, 24, b"%08X" % 1)
    return length, 1000 * took, len(got) == length


def main():
    for baud, timeout in RATES:
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "a"))
            sim, srv, client = start(baud, root)
            calls = cvctl_calls(client, baud, timeout)
            fd = open_raw(client)
            # Right after an offer the line stays busy with our requests: no offer comes between.
            read_exactly(fd, 18, 5)
            status, short_ms = short_block_answer_ms(fd, baud)
            length, block_ms, whole = download_block(fd, baud, root)
            os.close(fd)
            stop(srv)
            stop(sim)
        print(f"{baud:>6} bit/s, time-out {timeout:3} ms: cvctl drives twice in a row "
              f"{calls[0]}, {calls[1]}; short upload block answered {status:#04x} "
              f"{short_ms:5.1f} ms after its last byte; default download block {length} bytes, "
              f"raw bytes in {block_ms:5.1f} ms after the request{'' if whole else ' (SHORT)'}")


if __name__ == "__main__":
    main()
