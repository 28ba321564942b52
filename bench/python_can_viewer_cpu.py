#!/usr/bin/python3
"""CPU of python-can's terminal viewer (`python3 -m can.viewer`, slcan on a pty) fed standard
data frames of 8 bytes at RATE lines/s for SECONDS, for a side-by-side comparison with the
console (`receive_path_bench --rate RATE --no-probes`, started beside it on the same cores).

Usage: bench/python_can_viewer_cpu.py RATE SECONDS
"""
import os
import pty
import select
import subprocess
import sys
import time
import tty


def drain(*fds):
    """Reads whatever waits on `fds` (the viewer's screen, the adapter side of the link)."""
    while True:
        ready, _, _ = select.select(fds, [], [], 0)
        if not ready:
            return
        for fd in ready:
            os.read(fd, 65536)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    rate, seconds = float(sys.argv[1]), float(sys.argv[2])
    adapter, link = pty.openpty()
    tty.setraw(adapter)
    tty.setraw(link)
    screen, terminal = pty.openpty()  # the viewer is a curses program: a terminal of its own
    subprocess.run(["stty", "-F", os.ttyname(terminal), "rows", "40", "cols", "120"], check=True)
    viewer = subprocess.Popen(
        ["/usr/bin/python3", "-m", "can.viewer", "-i", "slcan", "-c", os.ttyname(link), "-b", "1000000"],
        stdin=terminal, stdout=terminal, stderr=terminal, env=dict(os.environ, TERM="xterm"))
    time.sleep(2)
    drain(screen, adapter)
    start = time.monotonic()
    before = cpu_seconds(viewer.pid)
    sent = 0
    while time.monotonic() - start < seconds:
        delay = start + sent / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.write(adapter, ("t%03X8%08X%08X\r" % (sent & 0x7FF, sent, ~sent & 0xFFFFFFFF)).encode())
        sent += 1
        if sent % 50 == 0:
            drain(screen, adapter)
    wall = time.monotonic() - start
    used = cpu_seconds(viewer.pid) - before
    print("python-can viewer at %.0f lines/s: %d lines in %.1f s, CPU %.2f %% of one core"
          % (rate, sent, wall, used / wall * 100))
    viewer.kill()
    viewer.wait()


if __name__ == "__main__":
    main()
