#!/usr/bin/env python3
"""The serial library's slcan dialect against an adapter nobody here wrote:
can-utils' slcanpty in a QEMU guest, bridging the guest's 16550 (8250:
/dev/ttyS1) and then its emulated FTDI adapter (ftdi_sio: /dev/ttyUSB0) to a
virtual CAN bus (vcan0), on which the guest's cansend, candump and cangen put
and watch frames. The library runs on the host (ctypes), on COM1 at 115200
8N1 with UART_DIALECT1=slcan, on the host pty of the device's QEMU chardev:
through a tap that records both directions with their times (the commands of
the opening and closing, each answer and its round trip), or directly.

For each of the two devices:
  - tapped: the opening (C, S6, Z0, O) and each answer; the four frame kinds
    with DLC 0, 1 and 8 both ways, exactly, and no other frame on the bus or
    line delivered; the closing C; a second opening (slcan:250k, S5) with a
    frame each way;
  - direct: a burst of 500 frames from cangen, 1 ms apart, all read in order;
  - an adapter that refuses the bit rate (a busybox responder in place of
    slcanpty, which takes every S): the open fails with UART_ERR_ADAPTER and
    names the command and the answer.

Usage: slcan_adapter_test.py LIBUART WORKDIR
Every wait is bounded; a failure says what was expected and what came."""
import ctypes
import os
import pty
import re
import select
import sys
import threading
import time
import tty

from qemu_guest import (FTDI_MODULES, INIT_START, Checklist, Cpio, Failure, insmod_lines, kernel_and_modules,
                        run_guest_test, static_busybox, write_initramfs)

CAN_TOOLS = ["/usr/bin/slcanpty", "/usr/bin/cansend", "/usr/bin/candump", "/usr/bin/cangen"]
MODULES = FTDI_MODULES + ["can", "can-raw", "vcan"]
BAUD = 115200
# The rate each device was programmed with, from QEMU's trace.
PROGRAMMED_RATE = {"/dev/ttyS1": re.compile(r"serial_update_parameters baudrate=(\d+)"),
                   "/dev/ttyUSB0": re.compile(r"usb_serial_set_baud .* baud rate (\d+)")}
TRACE_EVENTS = ["serial_update_parameters", "usb_serial_set_baud"]
UART_ERR_ADAPTER = 12
UART_DESCRIBE_NOW = 0
UART_DESCRIBE_LAST_OPEN = 1
UART_SLCAN_BIT_RATE = 2
UART_ANSWER_REFUSED = 1
CR, BEL = "\r", "\a"

# Each frame kind with DLC 0, 1 and 8: the console's line, slcan's line, candump -L's (and cansend's) form.
FRAMES = [
    ("t0000", "t0000", "000#"),
    ("t1231A5", "t1231A5", "123#A5"),
    ("t7FF80123456789ABCDEF", "t7FF80123456789ABCDEF", "7FF#0123456789ABCDEF"),
    ("T0000", "r0000", "000#R"),
    ("T1231", "r1231", "123#R1"),
    ("T7FF8", "r7FF8", "7FF#R8"),
    ("e000000000", "T000000000", "00000000#"),
    ("e123456781A5", "T123456781A5", "12345678#A5"),
    ("e1FFFFFFF80123456789ABCDEF", "T1FFFFFFF80123456789ABCDEF", "1FFFFFFF#0123456789ABCDEF"),
    ("E000000000", "R000000000", "00000000#R"),
    ("E123456781", "R123456781", "12345678#R1"),
    ("E1FFFFFFF8", "R1FFFFFFF8", "1FFFFFFF#R8"),
]
# The frame sent each way after the second opening.
AFTER_REOPEN = ("t5552BEEF", "t5552BEEF", "555#BEEF")
BURST_FRAMES = 500
# cangen's frames: identifier 42A, 8 bytes counting up from 0 (little-endian), 1 ms apart.
BURST_COMMAND = f"time cangen vcan0 -g 1 -n {BURST_FRAMES} -I 42A -L 8 -D i"


def burst_line(n):
    return "t42A8" + n.to_bytes(8, "little").hex().upper()


def bus_frame_from_slcanpty(candump_form):
    """What slcanpty puts on the bus for the frame: it reads a remote frame's DLC other than 0 as
    the start of the next command (its allowance for tools that send no DLC), so the frame goes
    with DLC 0, and the DLC digit left over gets a BEL."""
    identifier, _, data = candump_form.partition("#")
    return f"{identifier}#R" if data.startswith("R") else candump_form


GUEST_LOOP = """/bin/busybox --install -s /bin
ip link add dev vcan0 type vcan && ip link set up vcan0 || echo "@ vcan0 not made"
echo "@ ready"
while IFS= read -r command; do
  sh -c "$command" > /tmp/out 2>&1 < /dev/null
  status=$?
  sed 's/^/@ > /' /tmp/out
  echo "@ = $status"
done < /dev/ttyS0 > /dev/ttyS0 2>&1
poweroff -f
"""

# Runs COMMAND every 0.1 s until it succeeds, at most TENTHS times.
WAIT_FOR = """#!/bin/sh
tries=$1; shift
until "$@"; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || exit 1
  sleep 0.1
done
"""

# An adapter that refuses the bit rate: takes every slcan command but S (answered BEL), logging each.
REFUSING_ADAPTER = """#!/bin/sh
stty -F "$1" 115200 clocal raw -echo icrnl
while IFS= read -r command; do
  [ -n "$command" ] || continue
  echo "$command" >> /tmp/refusing-adapter.log
  case "$command" in S*) printf '\\a' ;; *) printf '\\r' ;; esac
done < "$1" > "$1"
"""


def build_initramfs(work):
    vmlinuz, modules_dir = kernel_and_modules()
    archive = Cpio()
    with open(static_busybox(), "rb") as f:
        archive.file("bin/busybox", f.read())
    for tool in CAN_TOOLS:
        if not os.path.exists(tool):
            raise Failure(f"{tool} is missing (Debian package can-utils)")
        archive.program(tool, work)
    archive.file("bin/wait-for", WAIT_FOR.encode())
    archive.file("bin/refusing-adapter", REFUSING_ADAPTER.encode())
    names = archive.modules(modules_dir, MODULES)
    init = INIT_START.format(insmods=insmod_lines(names)) + GUEST_LOOP
    return vmlinuz, write_initramfs(archive, init, work), names


class GuestShell:
    """Shell commands in the guest, over its console: each answers its output lines and its status."""

    def __init__(self, guest):
        self.guest = guest

    def run(self, command, timeout=30):
        self.guest.send(command)
        return self.result(timeout)

    def result(self, timeout=30):
        """The answer of the command sent last."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            line = self.guest.answer(deadline - time.monotonic())
            if line.startswith("= "):
                return int(line[2:]), lines
            lines.append(line[2:])

    def ok(self, command, timeout=30):
        """The command's output; a failure when it did not succeed."""
        status, lines = self.run(command, timeout)
        if status != 0:
            raise Failure(f"guest: {command!r} answered {status}: {' | '.join(lines)}")
        return lines

    def start(self, name, command):
        """A program left running; stop(name) ends it."""
        self.ok(f"{command} > /tmp/{name}.log 2>&1 & echo $! > /tmp/{name}.pid")

    def stop(self, name):
        self.ok(f"kill $(cat /tmp/{name}.pid)")

    def running(self, name):
        return self.run(f"kill -0 $(cat /tmp/{name}.pid)")[0] == 0

    def log(self, name):
        return self.ok(f"cat /tmp/{name}.log")


class UartDialectFacts(ctypes.Structure):
    _fields_ = [("refusedLines", ctypes.c_uint64), ("bitRate", ctypes.c_uint32), ("settingLength", ctypes.c_uint32),
                ("answerLength", ctypes.c_uint32), ("dialect", ctypes.c_uint8), ("failedCommand", ctypes.c_uint8),
                ("failedAnswer", ctypes.c_uint8)]


class Library:
    """COM1 of the serial library (adapter/uart.h)."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        signatures = {
            "UartOpen": (ctypes.c_uint16, [ctypes.c_int8, ctypes.c_int32, ctypes.c_uint8, ctypes.c_uint8,
                                           ctypes.c_uint8]),
            "UartClose": (ctypes.c_uint16, [ctypes.c_int8]),
            "UartWrite": (ctypes.c_uint16, [ctypes.c_int8, ctypes.c_char_p, ctypes.c_int32]),
            "UartDataWaiting": (ctypes.c_int32, [ctypes.c_int32]),
            "UartRead": (ctypes.c_uint16, [ctypes.c_int8, ctypes.c_char_p, ctypes.c_uint16, ctypes.c_uint16,
                                           ctypes.POINTER(ctypes.c_uint16)]),
            "UartDroppedLines": (ctypes.c_uint64, [ctypes.c_int8]),
            "UartRefusedLines": (ctypes.c_uint64, [ctypes.c_int8]),
            "UartDescribeDialect": (ctypes.c_uint16, [ctypes.c_int8, ctypes.c_uint8, ctypes.POINTER(UartDialectFacts),
                                                      ctypes.c_char_p, ctypes.c_uint16, ctypes.c_char_p,
                                                      ctypes.c_uint16]),
        }
        for name, (restype, argtypes) in signatures.items():
            getattr(lib, name).restype = restype
            getattr(lib, name).argtypes = argtypes
        self.lib = lib

    def open(self, device, dialect):
        os.environ["UART_COM1"] = device
        os.environ["UART_DIALECT1"] = dialect
        return self.lib.UartOpen(1, BAUD, 8, 0, 0)

    def close(self):
        return self.lib.UartClose(1)

    def write(self, line, mode=1):
        return self.lib.UartWrite(1, line.encode(), mode)

    def waiting(self):
        return self.lib.UartDataWaiting(1)

    def read_lines(self, count, timeout):
        """Up to `count` lines as they come, polled every millisecond, for at most `timeout` s;
        each with the time it was read."""
        deadline = time.monotonic() + timeout
        lines = []
        buffer = ctypes.create_string_buffer(128)
        length = ctypes.c_uint16()
        while len(lines) < count and time.monotonic() < deadline:
            if self.waiting() <= 0:
                time.sleep(0.001)
                continue
            code = self.lib.UartRead(1, buffer, 10, 0, ctypes.byref(length))
            if code != 0:
                raise Failure(f"UartRead answered {code} with {self.waiting()} lines waiting")
            lines.append((time.monotonic(), buffer.raw[:length.value].decode()))
        return lines

    def dropped(self):
        return self.lib.UartDroppedLines(1)

    def refused(self):
        return self.lib.UartRefusedLines(1)

    def describe_dialect(self, which):
        """The code, the facts and the adapter's last answer with text."""
        facts = UartDialectFacts()
        answer = ctypes.create_string_buffer(128)
        code = self.lib.UartDescribeDialect(1, which, ctypes.byref(facts), None, 0, answer, len(answer))
        return code, facts, answer.value.decode()

    def last_open(self):
        code, facts, _ = self.describe_dialect(UART_DESCRIBE_LAST_OPEN)
        return code, facts.failedCommand, facts.failedAnswer


def raw_pty_end(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


class Tap(threading.Thread):
    """Between the library and a QEMU chardev's host pty: the library opens the slave of a pty pair of
    the tap's own (path); whatever crosses is copied on and recorded with its time."""

    def __init__(self, chardev_fd):
        super().__init__(daemon=True)
        self.chardev = chardev_fd
        self.master, self.slave = pty.openpty()  # the slave stays open: the library may come and go
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.events = []  # (time, "to" the adapter or "from" it, bytes)
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.start()

    def run(self):
        direction = {self.master: ("to", self.chardev), self.chardev: ("from", self.master)}
        while not self.stopped.is_set():
            ready, _, _ = select.select(list(direction), [], [], 0.01)
            for source in ready:
                data = os.read(source, 4096)
                with self.lock:
                    self.events.append((time.monotonic(), direction[source][0], data))
                view = memoryview(data)
                while view:
                    view = view[os.write(direction[source][1], view):]

    def finish(self):
        self.stopped.set()
        self.join()
        os.close(self.master)
        os.close(self.slave)

    def mark(self):
        with self.lock:
            return len(self.events)

    def lines(self, since=0):
        """What crossed since the mark, as lines: (time, "to"|"from", text), the time when its end came;
        a CR after no text is the line CR (an answer, or the library's leading CR), a BEL the line BEL."""
        with self.lock:
            events = self.events[since:]
        lines, partial = [], {"to": "", "from": ""}
        for when, direction, data in events:
            for char in data.decode(errors="replace"):
                if char == BEL or (char == CR and not partial[direction]):
                    lines.append((when, direction, char))
                elif char == CR:
                    lines.append((when, direction, partial[direction]))
                    partial[direction] = ""
                else:
                    partial[direction] += char
        return lines

    def settled(self, since, quiet=0.05, timeout=2):
        """The lines since the mark once nothing crossed for `quiet` s (at most `timeout` s)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                last = self.events[-1][0] if len(self.events) > since else 0
            if time.monotonic() - last >= quiet:
                break
            time.sleep(0.005)
        return self.lines(since)

    def wait_for(self, since, done, timeout, what):
        """The lines since the mark once done(lines) holds; a failure after the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines(since)
            if done(lines):
                return lines
            if time.monotonic() > deadline:
                raise Failure(f"tap: waited {timeout} s for {what}; came {shown(lines)}")
            time.sleep(0.002)


def shown(lines):
    """Tap lines as text: > sent to the adapter, < came from it."""
    return " ".join(("> " if d == "to" else "< ") + repr(t) for _, d, t in lines) or "nothing"


def answered(lines):
    return any(d == "from" for _, d, _ in lines)


def exchanges(lines):
    """Each line sent with the answers that came before the next one was sent: [(sent, [answers], ms)],
    the time from the end of what was sent to the first answer."""
    result = []
    for when, direction, text in lines:
        if direction == "to":
            result.append([text, [], None, when])
        elif result:
            result[-1][1].append(text)
            if result[-1][2] is None:
                result[-1][2] = (when - result[-1][3]) * 1000
    return [(sent, answers, ms) for sent, answers, ms, _ in result]


def answer_names(answers):
    return "+".join({CR: "CR", BEL: "BEL"}.get(a, repr(a)) for a in answers) or "none"


class AdapterTest(Checklist):
    """slcanpty on each guest device in turn, the library on the host's end of it."""

    def __init__(self, guest, library, chardevs, trace):
        super().__init__()
        self.guest = guest
        self.trace = trace
        self.shell = GuestShell(guest)
        self.library = library
        self.chardevs = chardevs  # the host pty of each guest device
        # QEMU forwards a chardev's bytes only while its pty's slave is open (it looks again once a
        # second): each is held open from before the guest runs, read by the tap or the library.
        self.holders = {device: raw_pty_end(path) for device, path in chardevs.items()}

    def run(self):
        self.shell.ok("wait-for 100 [ -e /dev/ttyUSB0 ]", timeout=20)
        for name, device in [("16550", "/dev/ttyS1"), ("FTDI", "/dev/ttyUSB0")]:
            started = time.monotonic()
            self.adapter(name, device)
            self.note(f"({name}: {time.monotonic() - started:.1f} s)")

    def adapter(self, name, device):
        self.start_slcanpty(name, device)
        tap = Tap(self.holders[device])
        try:
            self.tapped(name, tap)
        finally:
            tap.finish()
        self.burst(name, device)
        self.check(f"{name}: slcanpty still runs", self.shell.running("slcanpty"), True)
        self.shell.stop("slcanpty")
        self.refusing_adapter(name, device)

    def start_slcanpty(self, name, device):
        # slcanpty sets no rate of its own (only echo, canonical input and CR/NL translation): the
        # tty is set to the library's rate first, as a user would.
        self.shell.ok(f"stty -F {device} {BAUD} clocal")
        self.shell.start("slcanpty", f"slcanpty {device} vcan0")
        self.shell.ok(f"wait-for 50 sh -c 'stty -F {device} | grep -q -- -icanon'")
        settings = " ".join(self.shell.ok(f"stty -F {device}"))
        self.note(f"{name}: {device} under slcanpty: {settings}")
        self.check(f"{name}: {device} at {BAUD} under slcanpty", settings.startswith(f"speed {BAUD} baud"), True)
        rate = self.programmed_rate(device)
        self.check(f"{name}: the device programmed for {BAUD} within 1 % (QEMU's trace: {rate})",
                   rate is not None and abs(rate - BAUD) < BAUD / 100, True)

    def programmed_rate(self, device):
        with open(self.trace) as f:
            rates = PROGRAMMED_RATE[device].findall(f.read())
        return int(rates[-1]) if rates else None

    # With the tap: the opening and closing as the adapter saw them, and the frames exactly.

    def tapped(self, name, tap):
        self.shell.start("candump", "candump -L vcan0")
        mark = tap.mark()
        self.opening(name, tap, "slcan", "S6")
        sent = self.frames_to_bus(name, tap)
        received = self.frames_from_bus(name, tap)
        self.check(f"{name}: nothing dropped", self.library.dropped(), 0)
        self.version_answer(name, tap)
        self.closing(name, tap)
        self.opening(f"{name} reopened", tap, "slcan:250k", "S5")
        again_sent = self.frame_each_way(f"{name} reopened", tap)
        self.closing(f"{name} reopened", tap)
        wanted = sent + received + again_sent
        bus = self.bus(len(wanted))
        self.shell.stop("candump")
        self.check(f"{name}: the bus saw exactly the frames sent, in order, nothing of the openings and closings",
                   bus, wanted)
        self.note(f"{name}: all the tap saw: {shown(tap.lines(mark))}")

    def opening(self, name, tap, dialect, bit_rate):
        mark = tap.mark()
        code = self.library.open(tap.path, dialect)
        steps = exchanges(tap.settled(mark))
        self.note(f"{name}: the opening: " + ", ".join(
            f"{answer_names([sent])} -> {answer_names(answers)}" + (f" after {ms:.1f} ms" if ms is not None else "")
            for sent, answers, ms in steps))
        if not self.check(f"{name}: open ({dialect})", code, 0):
            raise Failure(f"{name}: COM1 did not open; the tap saw {shown(tap.lines(mark))}")
        self.check(f"{name}: the opening as the adapter saw it (a CR first, then each command after the last "
                   "one's answer)", [(sent, answers) for sent, answers, _ in steps],
                   [("\r", []), ("C", [CR]), (bit_rate, [CR]), ("Z0", [CR]), ("O", [CR])])

    def closing(self, name, tap):
        mark = tap.mark()
        code = self.library.close()
        lines = tap.wait_for(mark, answered, 2, "the answer to the closing C")
        steps = exchanges(lines)
        self.check(f"{name}: close", code, 0)
        self.check(f"{name}: the closing as the adapter saw it", [(s, a) for s, a, _ in steps], [("C", [CR])])
        self.note(f"{name}: the closing: C -> {answer_names(steps[0][1])} after {steps[0][2]:.1f} ms")

    def frames_to_bus(self, name, tap):
        """Each frame written as a console line, once the adapter answered the one before (slcanpty
        drops what follows a line it refuses in the same read); the frames the bus got."""
        refused_before = self.library.refused()
        mark = tap.mark()
        for line, _, _ in FRAMES:
            self.write_answered(name, tap, line)
        lines = tap.lines(mark)
        self.check(f"{name}: the slcan lines on the wire", [t for _, d, t in lines if d == "to"],
                   [wire for _, wire, _ in FRAMES])
        self.note(f"{name}: the adapter's answers to the frames: " +
                  ", ".join(f"{sent} -> {answer_names(answers)}" for sent, answers, _ in exchanges(lines)))
        bells = sum(1 for _, d, t in lines if d == "from" and t == BEL)
        self.check(f"{name}: refused lines counted as the adapter's BELs ({bells})",
                   self.library.refused() - refused_before, bells)
        return [bus_frame_from_slcanpty(form) for _, _, form in FRAMES]

    def frames_from_bus(self, name, tap):
        """Each frame put on the bus with cansend, read as the console's line; the frames sent."""
        mark = tap.mark()
        self.shell.ok("; ".join(f"cansend vcan0 {form}" for _, _, form in FRAMES))
        got = [line for _, line in self.library.read_lines(len(FRAMES), 5)]
        self.note(f"{name}: slcanpty sent: {' '.join(t for _, d, t in tap.lines(mark) if d == 'from')}")
        self.check(f"{name}: each frame from the bus read as its console line",
                   got, [line for line, _, _ in FRAMES])
        time.sleep(0.3)  # time for anything more to come
        self.check(f"{name}: nothing else delivered", self.library.waiting(), 0)
        return [form for _, _, form in FRAMES]

    def version_answer(self, name, tap):
        """V typed as raw text: the adapter's answer is kept, not delivered."""
        mark = tap.mark()
        self.check(f"{name}: write V (raw)", self.library.write("V", 0), 0)
        tap.wait_for(mark, answered, 2, "the adapter's answer to V")
        came = [t for _, d, t in tap.settled(mark) if d == "from"]
        code, _, kept = self.library.describe_dialect(UART_DESCRIBE_NOW)
        self.check(f"{name}: the adapter's answer to V ({' '.join(came)}) kept as its last answer, not delivered",
                   (code, [kept], self.library.waiting()), (0, came, 0))

    def frame_each_way(self, name, tap):
        line, wire, form = AFTER_REOPEN
        mark = tap.mark()
        self.write_answered(name, tap, line)
        self.check(f"{name}: the slcan line on the wire", [t for _, d, t in tap.lines(mark) if d == "to"], [wire])
        self.shell.ok(f"cansend vcan0 {form}")
        self.check(f"{name}: the frame from the bus read", [l for _, l in self.library.read_lines(1, 5)], [line])
        return [form, form]

    def write_answered(self, name, tap, line):
        """Writes the console line and waits for the adapter's answers to it."""
        mark = tap.mark()
        self.check(f"{name}: write {line}", self.library.write(line), 0)
        tap.wait_for(mark, answered, 2, f"the adapter's answer to {line}")
        tap.settled(mark)

    def bus(self, count):
        """candump's frames once it wrote `count` (it writes each as it comes), or after 3 s."""
        self.shell.run(f"wait-for 30 sh -c '[ $(wc -l < /tmp/candump.log) -ge {count} ]'")
        return [line.split()[-1] for line in self.shell.log("candump")]

    # Directly on QEMU's pty: the burst.

    def burst(self, name, device):
        self.check(f"{name} direct: open", self.library.open(self.chardevs[device], "slcan"), 0)
        self.guest.send(BURST_COMMAND)
        got = self.library.read_lines(BURST_FRAMES, 30)
        status, timing = self.shell.result(30)
        time.sleep(0.3)  # time for anything more to come
        more = self.library.waiting()
        lines = [line for _, line in got]
        wanted = [burst_line(n) for n in range(BURST_FRAMES)]
        span = (got[-1][0] - got[0][0]) * 1000 if got else 0
        self.note(f"{name} direct: cangen ({status}): {' '.join(timing)}; read {len(got)} of {BURST_FRAMES}, "
                  f"the first to the last {span:.0f} ms apart; dropped {self.library.dropped()}")
        self.check(f"{name} direct: cangen sent the burst", status, 0)
        first_wrong = next((i for i, (a, b) in enumerate(zip(lines, wanted)) if a != b), None)
        self.check(f"{name} direct: {BURST_FRAMES} frames read, in order (count, first out of order)",
                   (len(lines), first_wrong), (BURST_FRAMES, None))
        self.check(f"{name} direct: nothing dropped, nothing more", (self.library.dropped(), more), (0, 0))
        self.check(f"{name} direct: close", self.library.close(), 0)

    # An adapter that refuses the bit rate.

    def refusing_adapter(self, name, device):
        self.shell.ok("rm -f /tmp/refusing-adapter.log")
        self.shell.start("refusing", f"refusing-adapter {device}")
        self.shell.ok(f"wait-for 50 sh -c 'stty -F {device} | grep -q -- -icanon'")
        code = self.library.open(self.chardevs[device], "slcan")
        self.check(f"{name} refusing S: open answers UART_ERR_ADAPTER", code, UART_ERR_ADAPTER)
        self.check(f"{name} refusing S: the last open names the bit rate, refused",
                   self.library.last_open(), (0, UART_SLCAN_BIT_RATE, UART_ANSWER_REFUSED))
        if code == 0:
            self.library.close()
        seen = self.shell.ok("cat /tmp/refusing-adapter.log")
        self.note(f"{name} refusing S: the adapter got {' '.join(seen)}")
        self.check(f"{name} refusing S: the adapter got C and S6, and no O", (seen[:2], "O" in seen), (["C", "S6"], False))
        self.shell.stop("refusing")


def main():
    libuart, work = (os.path.abspath(a) for a in sys.argv[1:3])
    library = Library(libuart)

    def build_image():
        vmlinuz, initramfs, modules = build_initramfs(work)
        return vmlinuz, initramfs, f"modules {' '.join(modules)}, {' '.join(os.path.basename(t) for t in CAN_TOOLS)}"

    def start(guest):
        serial, usb = guest.ptys()
        return AdapterTest(guest, library, {"/dev/ttyS1": serial, "/dev/ttyUSB0": usb},
                           os.path.join(work, "qemu-trace.log"))

    return run_guest_test(work, build_image, start, TRACE_EVENTS)


if __name__ == "__main__":
    sys.exit(main())
