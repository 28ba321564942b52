#!/usr/bin/env python3
"""How long Orca takes to answer a key press in the received list while a burst of frames arrives.

The headless desktop of tests/accessibility/orca_walk_test.py (Xvfb, the buses, speech-dispatcher's
dummy module, openbox, Orca writing its debug log), with the console's COM1 on a pseudo-terminal whose
master this program holds: it plays the adapter, so that each burst starts when it says. COM1 is opened
with Return on Open COM, two frames give the list rows, F6 moves to the list. Then each round:
  - with no traffic, Down is pressed (the reference);
  - a burst of frames (600 unless told) is written into the master at once, numbered like the
    simulator's generated frames; a moment later Down is pressed: round by round 0, 10, 25, 50 and
    100 ms after the write began (the console spends about 20 to 30 ms of CPU on 600 frames; what it
    tells Orca of them reaches Orca over the next second).
For each press, from just before xdotool was started (its own start-up included): to Orca's receiving
the key (its KEYBOARD_EVENT's time), to the console's answer reaching Orca (the focus event of the new
cell), and to Orca's first speech for the key (the first "SPEECH OUTPUT" line that is no notification
after Orca's processing of that key press). Times are those Orca's log lines carry. The hold-up of a
burst is its press's time to speech less that of the round's press without traffic. The console's
`keyEventError` lines (Qt's accessibility bridge had no answer within its 100 ms to a key it forwarded)
are counted from its stderr: over the rounds (the goal), and apart from them those of the set-up.

Usage: orca_key_latency.py [--quick] [--rounds N] [--frames N] [--key-delays-ms MS,MS,...] CONSOLE
--quick runs one round (what CTest runs). Prints each figure beside its goal (met or MISSED); a missed
goal does not fail the run, only a desktop, a console or an Orca that does not do what the run needs.
"""

import argparse
import datetime
import os
import re
import statistics
import sys
import threading
import time
import tty

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree by the import below
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "accessibility"))
import orca_walk_test as harness  # noqa: E402  (found through the path above)

LATENCY_GOAL_MS = 200
KEY_EVENT_ERROR_GOAL = 0
# A key whose speech has not come by then counts as unanswered (and as this long).
ANSWER_SECONDS = 30
# Orca's log has not grown for this long: the burst's events are handled.
SETTLED_SECONDS = 2.0
SETTLE_LIMIT_SECONDS = 120

KEY_PROCESSED = re.compile(r"vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: 'Down'")
KEY_RECEIVED = re.compile(r"type=ATSPI_KEY_PRESSED_EVENT\n(?:[ \t]+\w+=[^\n]*\n)*?[ \t]+event_string=\(Down\)\n"
                          r"(?:[ \t]+\w+=[^\n]*\n)*?[ \t]+time=([\d.]+)")
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '([^\n]*)", re.MULTILINE)
# What Orca adds after the text of an utterance on its line.
SPOKEN_TAIL = re.compile(r"' ?\{'established'.*$")
ANSWERED = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - EVENT MANAGER: (?:focus:|object:state-changed:focused) "
                      r"for \[table cell", re.MULTILINE)
LOGGED = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - ", re.MULTILINE)


class Adapter:
    """The adapter's end of COM1: a pseudo-terminal whose master is written here. A slave descriptor
    stays open so that the console's closes never hang the master up; what the console sends is read
    and dropped."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.sequence = 0
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        while True:
            try:
                if not os.read(self.master, 65536):
                    return
            except OSError:
                return

    def send(self, count):
        """Writes `count` standard data frames with 8 bytes in one go, numbered as the simulator's
        generator numbers them (identifier the sequence's low 11 bits, the sequence big-endian in bytes
        0..3, its complement in 4..7); returns once the pty took them all."""
        lines = "".join("t%03X8%08X%08X\r" % (n & 0x7FF, n, ~n & 0xFFFFFFFF)
                        for n in range(self.sequence, self.sequence + count))
        self.sequence += count
        data = memoryview(lines.encode())
        while data:
            data = data[os.write(self.master, data):]


def wall_time(match, near):
    """The wall-clock time of a log line's HH:MM:SS.ffffff, on the day of `near` (an epoch time within
    hours of it)."""
    day = datetime.datetime.fromtimestamp(near).date()
    hours, minutes, seconds = int(match.group(1)), int(match.group(2)), float(match.group(3))
    stamp = datetime.datetime.combine(day, datetime.time()).timestamp() + hours * 3600 + minutes * 60 + seconds
    if stamp < near - 43200:
        stamp += 86400
    return stamp


class Press:
    """One Down: its times after the press (seconds), None while not seen."""

    def __init__(self, label):
        self.label = label
        self.received = None
        self.answered = None
        self.spoken = None
        self.utterance = None
        self.errors = 0

    def describe(self):
        def ms(seconds):
            return "%.0f ms" % (seconds * 1e3) if seconds is not None else "not seen"
        spoken = ("spoken after %s: %r" % (ms(self.spoken), self.utterance) if self.spoken is not None
                  else "not spoken within %d s" % ANSWER_SECONDS)
        return "%s: %s (key at Orca %s, focus event at Orca %s), keyEventError %d" % (
            self.label, spoken, ms(self.received), ms(self.answered), self.errors)


class Bench:
    def __init__(self, session, orca, adapter):
        self.session, self.orca, self.adapter = session, orca, adapter
        self.walk = harness.Walk(session, orca)
        self.console_log = os.path.join(session.root, "console.log")

    def key_event_errors(self):
        with open(self.console_log, errors="replace") as log:
            return log.read().count("keyEventError")

    def settle(self):
        """Waits until Orca's log has not grown for SETTLED_SECONDS; returns the time of its last line."""
        deadline = time.monotonic() + SETTLE_LIMIT_SECONDS
        size, since = len(self.orca.text()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            text = self.orca.text()
            if len(text) != size:
                size, since = len(text), time.monotonic()
            elif time.monotonic() - since >= SETTLED_SECONDS:
                break
        else:
            harness.fail("Orca's log still grows %d s after a burst" % SETTLE_LIMIT_SECONDS)
        text = self.orca.text()
        self.orca.read = len(text)
        stamps = list(LOGGED.finditer(text, max(0, len(text) - 65536)))
        return wall_time(stamps[-1], time.time()) if stamps else None

    def press_down(self, label):
        """Presses Down and waits for Orca's answer to it."""
        press = Press(label)
        start = len(self.orca.text())
        errors = self.key_event_errors()
        pressed = time.time()
        self.walk.keys("Down")
        deadline = time.monotonic() + ANSWER_SECONDS
        while time.monotonic() < deadline and press.spoken is None:
            text = self.orca.text()[start:]
            received = KEY_RECEIVED.search(text)
            if received and press.received is None:
                press.received = float(received.group(1)) - pressed
            processed = KEY_PROCESSED.search(text)
            if processed:
                answered = ANSWERED.search(text, processed.end())
                if answered and press.answered is None:
                    press.answered = wall_time(answered, pressed) - pressed
                for said in SPOKEN.finditer(text, processed.end()):
                    if not said.group(4).startswith("notification"):
                        press.spoken = wall_time(said, pressed) - pressed
                        press.utterance = SPOKEN_TAIL.sub("", said.group(4))
                        break
            time.sleep(0.02)
        self.settle()
        press.errors = self.key_event_errors() - errors
        return press

    def prepare(self):
        # The focus starts on Exit: Tab to Open COM, Return opens COM1.
        self.walk.stop("Open COM pressed with Return", ["Tab", "Return"], [r"COM1 open"])
        self.adapter.send(2)
        said = self.orca.spoken(condition=lambda spoken: any("2 rows" in u for u in spoken))
        print("-- two frames\n   " + "\n   ".join(repr(u) for u in said))
        self.walk.stop("the list reached with F6", ["F6"], [r"Received CAN messages"])
        if self.walk.failures:
            harness.fail("; ".join(self.walk.failures))
        self.settle()

    def round(self, number, frames, key_delay):
        idle = self.press_down("round %d, no traffic" % number)
        print("  " + idle.describe(), flush=True)
        errors = self.key_event_errors()
        writer = threading.Thread(target=self.adapter.send, args=(frames,))
        started = time.time()
        writer.start()
        time.sleep(key_delay)
        burst = self.press_down("round %d, %d frames, Down %.0f ms after the write began" % (
            number, frames, key_delay * 1e3))
        writer.join()
        quiet = self.settle()
        burst.errors = self.key_event_errors() - errors
        print("  " + burst.describe())
        if quiet is not None:
            print("  Orca's log went quiet %.2f s after the write began" % (quiet - started), flush=True)
        return idle, burst


def ms_figures(seconds):
    return statistics.median(seconds) * 1e3, max(seconds) * 1e3


def print_latencies(presses, what):
    """Prints the presses' times; returns the median and max time to speech in ms (an unanswered press
    counting as ANSWER_SECONDS)."""
    spoken = [p.spoken if p.spoken is not None else ANSWER_SECONDS for p in presses]
    unanswered = sum(p.spoken is None for p in presses)
    median, worst = ms_figures(spoken)
    print("%s, %d press%s: key to speech median %.0f ms, max %.0f ms%s" % (
        what, len(presses), "" if len(presses) == 1 else "es", median, worst,
        ", %d not spoken within %d s" % (unanswered, ANSWER_SECONDS) if unanswered else ""))
    for name, times in (("key at Orca", [p.received for p in presses]),
                        ("focus event at Orca", [p.answered for p in presses])):
        seen = [t for t in times if t is not None]
        if seen:
            print("  %s: median %.0f ms, max %.0f ms" % ((name,) + ms_figures(seen)))
    return median, worst


def verdict(met):
    return "met" if met else "MISSED"


def print_goal(what, value_ms, goal_ms):
    print("  goal %s at most %d ms: %.0f ms = %.2f of the goal: %s" % (
        what, goal_ms, value_ms, value_ms / goal_ms, verdict(value_ms <= goal_ms)))


def delays(text):
    try:
        values = [float(part) / 1e3 for part in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError("a comma-separated list of milliseconds") from None
    if not values or min(values) < 0:
        raise argparse.ArgumentTypeError("milliseconds, 0 or more")
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="one round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=600, help="frames in each burst")
    parser.add_argument("--key-delays-ms", type=delays, default=delays("0,10,25,50,100"),
                        help="from the write's start to Down, round by round in turn")
    parser.add_argument("console")
    args = parser.parse_args()
    rounds = 1 if args.quick else args.rounds
    if rounds < 1 or args.frames < 1:
        parser.error("rounds and frames must be at least 1")
    console = os.path.abspath(args.console)
    print("Orca key latency: %d round%s, bursts of %d frames written at once" % (
        rounds, "" if rounds == 1 else "s", args.frames), flush=True)

    adapter = Adapter()
    with harness.desktop("orca-bench-") as (session, orca):
        harness.start_console(session, orca, console, adapter.path)
        bench = Bench(session, orca, adapter)
        bench.prepare()
        setup_errors = bench.key_event_errors()
        idle, bursts = [], []
        for number in range(rounds):
            quiet, loaded = bench.round(number + 1, args.frames, args.key_delays_ms[number % len(args.key_delays_ms)])
            idle.append(quiet)
            bursts.append(loaded)
        errors = bench.key_event_errors() - setup_errors

    print_latencies(idle, "no traffic (reference)")
    # Orca's own answer (reading the row aloud) takes about half a second without traffic too:
    # the goal is what a burst adds to it.
    print_latencies(bursts, "during a burst of %d frames" % args.frames)
    hold_ups = [(b.spoken if b.spoken is not None else ANSWER_SECONDS) - i.spoken
                for i, b in zip(idle, bursts) if i.spoken is not None]
    if len(hold_ups) < len(bursts):
        harness.fail("a press without traffic was not spoken")
    median, worst = ms_figures(hold_ups)
    print("hold-up by the burst (its press less the round's reference): median %.0f ms, max %.0f ms" % (
        median, worst))
    print_goal("hold-up by a burst, max", worst, LATENCY_GOAL_MS)
    print("keyEventError lines on the console's stderr over the rounds: %d (before them, in the set-up: %d)" % (
        errors, setup_errors))
    print("  goal %d keyEventError lines: %d: %s" % (KEY_EVENT_ERROR_GOAL, errors, verdict(errors <= KEY_EVENT_ERROR_GOAL)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
