"""A standard ASCII CAN peer (python-can's slcan interface) receives what the
serial library sends over a link that stalls and then resumes: long raw lines
and composed frames queued while the peer does not read arrive whole once it
reads again, so every frame is parsed, in order, and none is lost to a line
joined with another.

Two pseudo-terminals back to back: the library opens the slave of the first
(UART_COM1), python-can the slave of the second; a relay thread copies between
the two masters, and stops reading the library's side while the link stalls.
Usage: python3 slcan_peer_test.py path/to/libuart.so
"""
import ctypes
import os
import pty
import select
import sys
import threading
import time
import tty

import can

FRAMES = 50
# A raw line no ASCII CAN peer takes for a command or a frame (newer python-can reads
# a line starting with "x" as a frame and raises on it).
RAW_LINE = b"#" * 10000


def load_library(path):
    lib = ctypes.CDLL(path)
    lib.UartOpen.argtypes = [ctypes.c_int8, ctypes.c_int32, ctypes.c_uint8, ctypes.c_uint8, ctypes.c_uint8]
    lib.UartOpen.restype = ctypes.c_uint16
    lib.UartWrite.argtypes = [ctypes.c_int8, ctypes.c_char_p, ctypes.c_int32]
    lib.UartWrite.restype = ctypes.c_uint16
    lib.UartClose.argtypes = [ctypes.c_int8]
    lib.UartClose.restype = ctypes.c_uint16
    return lib


class Relay(threading.Thread):
    """Copies bytes between the two masters; while stalled, leaves the library's side unread."""

    def __init__(self, console_master, peer_master):
        super().__init__(daemon=True)
        self.console_master = console_master
        self.peer_master = peer_master
        self.stalled = threading.Event()
        self.stopped = threading.Event()

    def run(self):
        pairs = {self.console_master: self.peer_master, self.peer_master: self.console_master}
        while not self.stopped.is_set():
            watched = [self.peer_master] if self.stalled.is_set() else list(pairs)
            ready, _, _ = select.select(watched, [], [], 0.01)
            for source in ready:
                data = os.read(source, 4096)
                view = memoryview(data)
                while view:
                    view = view[os.write(pairs[source], view):]


def open_pty():
    master, slave = pty.openpty()
    tty.setraw(slave)
    return master, slave


def main():
    lib = load_library(sys.argv[1])
    console_master, console_slave = open_pty()
    peer_master, peer_slave = open_pty()
    os.environ["UART_COM1"] = os.ttyname(console_slave)
    relay = Relay(console_master, peer_master)
    relay.start()

    bus = can.Bus(interface="slcan", channel=os.ttyname(peer_slave), sleep_after_open=0)
    failures = []
    if lib.UartOpen(1, 115200, 8, 0, 0) != 0:
        print("UartOpen failed")
        return 1

    relay.stalled.set()
    expected = []
    for n in range(FRAMES):
        if n % 10 == 0:  # long raw lines among the frames, as a user may type
            code = lib.UartWrite(1, RAW_LINE, 0)
            if code != 0:
                failures.append(f"raw line before frame {n}: code {code}")
        frame_id, data = 0x100 + n, n & 0xFF
        code = lib.UartWrite(1, f"t{frame_id:03X}1{data:02X}".encode(), 1)
        if code != 0:
            failures.append(f"frame {n}: code {code}")
        expected.append((frame_id, [data]))
    time.sleep(0.5)  # the peer stays stalled a while
    relay.stalled.clear()

    received = []
    deadline = time.monotonic() + 10
    while len(received) < len(expected) and time.monotonic() < deadline:
        message = bus.recv(timeout=1)
        if message is not None:
            received.append((message.arbitration_id, list(message.data)))
    if received != expected:
        failures.append(f"received {len(received)} of {len(expected)} frames, first differences: "
                        f"{[pair for pair in zip(received, expected) if pair[0] != pair[1]][:3]}")

    lib.UartClose(1)
    bus.shutdown()
    relay.stopped.set()
    relay.join()
    for failure in failures:
        print(failure)
    print("ok" if not failures else "FAILED")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
