#!/usr/bin/env python3
"""Line benchmarks: linesim's delivered rate and CPU time against the nominal rate, and an upload
and a download through cvserver over linesim with the client's fixed pauses.

usage: bench/line_rates.py [BIN_DIR]   (default build/default/bin)
"""
import os
import resource
import select
import subprocess
import sys
import tempfile
import time
import tty
import zlib

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/default/bin"


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


def read_exactly(fd, n, timeout):
    out = b""
    end = time.monotonic() + timeout
    while len(out) < n and time.monotonic() < end:
        if select.select([fd], [], [], max(0, end - time.monotonic()))[0]:
            out += os.read(fd, n - len(out))
    return out


def start_linesim(baud):
    sim = subprocess.Popen([f"{BIN}/linesim", "--baud", str(baud)], stdout=subprocess.PIPE)
    client = sim.stdout.readline().decode().strip()
    server = sim.stdout.readline().decode().strip()
    return sim, client, server


def stop(proc):
    proc.terminate()
    proc.wait(10)


def linesim_rate(baud, size):
    sim, a_path, b_path = start_linesim(baud)
    a, b = open_raw(a_path), open_raw(b_path)
    data = os.urandom(size)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    os.write(a, data[:1])
    first = read_exactly(b, 1, 5)
    t0 = time.monotonic()
    written = 0
    got = b""
    rest = data[1:]
    while len(got) < len(rest):
        if written < len(rest):
            w = select.select([], [a], [], 0)[1]
            if w:
                written += os.write(a, rest[written:written + 4096])
        if select.select([b], [], [], 0.01)[0]:
            got += os.read(b, 65536)
    took = time.monotonic() - t0
    os.close(a)
    os.close(b)
    stop(sim)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    ok = first == data[:1] and got == rest
    nominal = baud / 10
    print(f"linesim {baud:>8} bit/s: {len(rest) / took:10.0f} B/s delivered, nominal {nominal:.0f} "
          f"({100 * len(rest) / took / nominal:6.2f} %), CPU {cpu:.2f} s for {took:.2f} s, "
          f"{'intact' if ok else 'DAMAGED'}")
    del start


def frame(fn, sub, payload=b""):
    body = b"ATCOM%02X%02X%04X" % (fn, sub, len(payload)) + payload
    return body + b"%08X\r" % zlib.crc32(body)


def answer(fd, timeout=1.0):
    head = read_exactly(fd, 11, timeout)
    if len(head) < 11:
        return None, b""
    status = int(head[9:11], 16)
    if status & 0x80:
        length = int(read_exactly(fd, 4, timeout), 16)
        data = read_exactly(fd, length, timeout)
    else:
        data = b""
    read_exactly(fd, 8, timeout)
    return status, data


def exchange(fd, fn, sub, payload=b"", wait=0.0):
    os.write(fd, frame(fn, sub, payload))
    if wait:
        time.sleep(wait)
    return answer(fd)


def server_transfers(baud, size):
    sim, client_path, server_path = start_linesim(baud)
    with tempfile.TemporaryDirectory() as root:
        srv = subprocess.Popen([f"{BIN}/cvserver", "--line", server_path, "--drive", f"C={root}",
                                "--burst-gap", "300"])
        fd = open_raw(client_path)
        read_exactly(fd, 18, 5)
        os.write(fd, b"ATHANDSHAKECLIENT\r")
        read_exactly(fd, 16, 5)
        read_exactly(fd, 15, 5)

        content = os.urandom(size)
        t0 = time.monotonic()
        exchange(fd, 3, 1, b"BENCH.BIN")
        count = (size + 1023) // 1024
        for block in range(1, count + 1):
            data = content[(block - 1) * 1024:block * 1024]
            header = b"%08X%08X%08X%08X" % (len(data), block, count, zlib.crc32(data))
            exchange(fd, 3, 3, header, 0.010)
            os.write(fd, frame(3, 2))
            time.sleep(0.015)
            os.write(fd, data)
            time.sleep(0.050 if count > 1 and block >= count - 1 else 0.015)
            status, _ = answer(fd)
            assert status == 0, status
        up = time.monotonic() - t0
        with open(os.path.join(root, "BENCH.BIN"), "rb") as f:
            assert f.read() == content

        t0 = time.monotonic()
        _, opened = exchange(fd, 4, 21, b"BENCH.BIN")
        count = int(opened[8:16], 16)
        got = b""
        for block in range(1, count + 1):
            _, header = exchange(fd, 4, 22, b"%08X" % block)
            os.write(fd, frame(4, 23, header))
            got += read_exactly(fd, int(header[:8], 16), 5)
        exchange(fd, 4, 24, b"%08X" % count)
        down = time.monotonic() - t0
        assert got == content
        os.write(fd, frame(2, 0))
        srv.wait(10)
        os.close(fd)
    stop(sim)
    nominal = baud / 10
    print(f"cvserver over linesim {baud} bit/s, {size} bytes: upload {size / up:8.0f} B/s "
          f"({100 * size / up / nominal:5.1f} % of the line), download {size / down:8.0f} B/s "
          f"({100 * size / down / nominal:5.1f} %)")


if __name__ == "__main__":
    for baud, size in ((9600, 9600), (115200, 115200), (1000000, 1000000)):
        linesim_rate(baud, size)
    server_transfers(115200, 64 * 1024)
