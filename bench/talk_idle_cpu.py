#!/usr/bin/env python3
"""Processor time of the idle talk programs.

Each program runs on its own pseudo-terminal inside network namespaces made here (two hosts
on one veth link, 192.0.2.1 and 192.0.2.2, removed at the end). Once it waits for keys or
messages, its user and system time are read from /proc/<pid>/stat at the start and the end
of a window (5 s by default); then it is ended with Esc.

Usage (as root): bench/talk_idle_cpu.py [BIN_DIR] [SECONDS]
"""
import os
import pty
import select
import subprocess
import sys
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/default/bin"
WINDOW = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
TICK = os.sysconf("SC_CLK_TCK")
NS = [f"cvbench-{os.getpid()}-a", f"cvbench-{os.getpid()}-b"]


def ip(*args):
    subprocess.run(["ip", *args], check=True)


def make_network():
    for ns in NS:
        ip("netns", "add", ns)
        ip("-n", ns, "link", "set", "lo", "up")
    ip("link", "add", "talk0", "netns", NS[0], "type", "veth", "peer", "name", "talk0",
       "netns", NS[1])
    for i, ns in enumerate(NS):
        ip("-n", ns, "addr", "add", f"192.0.2.{i + 1}/24", "dev", "talk0")
        ip("-n", ns, "link", "set", "talk0", "up")
        ip("-n", ns, "route", "add", "default", "dev", "talk0")


def remove_network():
    for ns in NS:
        subprocess.run(["ip", "netns", "delete", ns], check=False)


class Program:
    def __init__(self, host, name, *args):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            path = os.path.join(BIN, name)
            os.execvp("ip", ["ip", "netns", "exec", NS[host], path, *args])
        self.out = b""

    def wait_for(self, text, timeout=15.0):
        deadline = time.monotonic() + timeout
        while text.encode() not in self.out:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {text!r} in {self.out!r}")
            if select.select([self.fd], [], [], left)[0]:
                self.out += os.read(self.fd, 4096)

    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def end(self, key=b"\x1b"):
        if key:
            os.write(self.fd, key)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def measure(label, programs):
    before = [p.cpu_ticks() for p in programs]
    start = time.monotonic()
    time.sleep(WINDOW)
    elapsed = time.monotonic() - start
    for p, b in zip(programs, before):
        used_ms = (p.cpu_ticks() - b) * 1000 / TICK
        print(f"{label:<44} pid {p.pid:>7}  {used_ms:7.1f} ms CPU in {elapsed:.2f} s"
              f"  ({100 * used_ms / 1000 / elapsed:.2f} %)")


def main():
    make_network()
    try:
        start_text = "Start to talk, any press will be broadcast..."
        a, b = Program(0, "udpbcast"), Program(1, "udpbcast")
        a.wait_for(start_text), b.wait_for(start_text)
        measure("udpbcast, two hosts idle", [a, b])
        a.end(), b.end(None)

        a, b = Program(0, "UDPTALK", "192.0.2.2"), Program(1, "UDPTALK", "192.0.2.1")
        a.wait_for(start_text), b.wait_for(start_text)
        measure("UDPTALK, two hosts idle", [a, b])
        a.end(), b.end(None)

        server = Program(0, "tcptalk")
        server.wait_for("listening...")
        measure("tcptalk server waiting for a client", [server])
        client = Program(1, "tcptalk", "192.0.2.1")
        client.wait_for("Connected to"), server.wait_for("Start to talk...")
        measure("tcptalk server and client connected, idle", [server, client])
        client.end(), server.end(None)
    finally:
        remove_network()


if __name__ == "__main__":
    main()
