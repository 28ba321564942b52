#!/usr/bin/env python3
"""How many value and show/hide events the console's scroll bars send a screen reader while frames arrive.

The headless session of tests/accessibility/orca_walk_test.py (imported: Xvfb, a session bus, the
accessibility bus, openbox), without Orca: this program's own AT-SPI listener for the bar's events is
what makes Qt's bridge send them. For each rate a console of its own gets COM1 on a simulated adapter
generating frames without end (t, T, e, E in turn); Tab and Return on Open COM (the focus starts on
Exit) open it. From the list's first row on, for the window's length (20 s unless told), events are
counted per second and in all:
  - value events (object:property-change:accessible-value) and show/hide events
    (object:state-changed:showing and :visible) whose source is a scroll bar of the console;
  - apart from them, show/hide events of a bar's holder (the widget a scroll area keeps a bar in,
    whose child the bar is), and the same events of any other object.
The list's row count is read every second, to show that rows arrive (the list empties at 500 rows).

Usage: /usr/bin/python3 scroll_bar_event_rates.py [--quick] [--seconds S] [--rates N,N,...] CONSOLE SIMULATOR
(Debian's python3, which has pyatspi.) --quick counts 3 s at 1000 lines/s (what CTest runs). Prints
each figure beside its goal, at most 2 events a second of each kind (the bar's 500 ms pace), met or
MISSED; a missed goal does not fail the run, only a session, adapter or console that does not start,
or a list that gets no rows.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree by the import below
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "accessibility"))
import orca_walk_test as harness  # noqa: E402  (found through the path above)

VALUE_EVENTS = ("object:property-change:accessible-value",)
SHOW_HIDE_EVENTS = ("object:state-changed:showing", "object:state-changed:visible")
SCROLL_BAR, VALUE, SHOW_HIDE = "scroll bar", "value", "show/hide"
# The bar's pace, 500 ms: at most 2 events of each kind in each second of the window.
PEAK_GOAL = 2


class Tally:
    """Events of one kind from one source, per second of the window."""

    def __init__(self, seconds):
        self.per_second = [0] * seconds

    def add(self, elapsed):
        second = int(elapsed)
        if second < len(self.per_second):
            self.per_second[second] += 1

    def total(self):
        return sum(self.per_second)

    def peak(self):
        return max(self.per_second)


class Listener:
    """Counts the events of the console (by its process id) from `start()` on, by source and kind."""

    def __init__(self, pyatspi, seconds):
        self.pyatspi = pyatspi
        self.seconds = seconds
        self.pid = None
        self.started = None
        pyatspi.Registry.registerEventListener(self.heard, *(VALUE_EVENTS + SHOW_HIDE_EVENTS))

    def start(self, pid):
        self.pid, self.started = pid, time.monotonic()
        self.tallies, self.names = {}, {}
        # Each scroll bar heard of, with its orientation as its extents showed it (None while hidden).
        self.bars = {}

    def source_of(self, source):
        """What the event's source is: a scroll bar, a bar's holder, or another object (by its role)."""
        pyatspi = self.pyatspi
        role = source.getRole()
        if role == pyatspi.ROLE_SCROLL_BAR:
            extents = source.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if extents.width or extents.height:
                self.bars[source] = "vertical" if extents.height > extents.width else "horizontal"
            else:
                self.bars.setdefault(source, None)
            return SCROLL_BAR
        if any(child is not None and child.getRole() == pyatspi.ROLE_SCROLL_BAR for child in source):
            return "holder of a scroll bar (%s)" % source.getRoleName()
        return "other object (%s)" % source.getRoleName()

    def heard(self, event):
        if self.started is None:
            return
        elapsed = time.monotonic() - self.started
        try:
            if event.source.get_process_id() != self.pid:
                return
            source = self.source_of(event.source)
        except Exception:  # an object gone before it was asked (GLib.GError, pyatspi's own)
            source = "object gone when asked"
        kind = VALUE if event.type in VALUE_EVENTS else SHOW_HIDE
        self.tallies.setdefault((source, kind), Tally(self.seconds)).add(elapsed)
        self.names.setdefault(source, set()).add(event.type)

    def tally(self, source, kind):
        return self.tallies.get((source, kind), Tally(self.seconds))


def console_application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    return next((app for app in desktop if app is not None and app.get_process_id() == pid), None)


def pump(context):
    """Dispatches what has come in on the buses (the listener ignores it before its start)."""
    while context.pending():
        context.iteration(False)


def count_events(pyatspi, GLib, session, listener, args, rate):
    """One console at `rate` lines/s: counts its events over the window; returns the list's row counts
    read each second."""
    pty = harness.start_adapter(session, args.simulator, ["--generate", "--rate", str(rate), "--mix", "tTeE"],
                                "simulator-%d" % rate)
    console = harness.launch_console(session, args.console, pty, "console-%d" % rate)
    context = GLib.MainContext.default()
    try:
        app = harness.wait_until(lambda: console_application(pyatspi, console.pid), harness.START_SECONDS,
                                 "the console on the accessibility bus")
        frame = harness.wait_until(lambda: next((w for w in app if w is not None and
                                                 w.getState().contains(pyatspi.STATE_ACTIVE)), None),
                                   harness.START_SECONDS, "the console's window to be active")
        table = pyatspi.findDescendant(frame, lambda o: o is not None and o.getRole() == pyatspi.ROLE_TABLE)
        if table is None:
            harness.fail("the console's window has no table")
        rows = table.queryTable()
        # The focus starts on Exit; Close COM is disabled, so Tab is Open COM.
        harness.Walk(session, None).keys("Tab", "Return")

        def has_rows():
            pump(context)
            return rows.nRows > 0
        harness.wait_until(has_rows, harness.STOP_SECONDS, "the list's first row at %d lines/s" % rate)
        pump(context)
        listener.start(console.pid)
        counts = []

        def read_rows():
            counts.append(rows.nRows)
            return True
        loop = GLib.MainLoop()
        reader = GLib.timeout_add(1000, read_rows)
        GLib.timeout_add(args.seconds * 1000, loop.quit)
        loop.run()
        GLib.source_remove(reader)
        listener.started = None
        if console.poll() is not None:
            harness.fail("the console ended during the count at %d lines/s" % rate)
        return counts
    finally:
        console.terminate()
        console.wait(harness.STOP_SECONDS)
        pump(context)


def verdict(met):
    return "met" if met else "MISSED"


def report(listener, rate, seconds, counts):
    print("%d lines/s, %d s from the list's first row; rows in the list, read each second: %s" % (
        rate, seconds, " ".join(str(n) if n >= 0 else "?" for n in counts)))
    for kind in (VALUE, SHOW_HIDE):
        tally = listener.tally(SCROLL_BAR, kind)
        print("  %d lines/s: %s events %d in %d s, peak %d/s (goal <= %d/s): %s" % (
            rate, kind, tally.total(), seconds, tally.peak(), PEAK_GOAL, verdict(tally.peak() <= PEAK_GOAL)))
        print("    per second: %s" % " ".join(str(n) for n in tally.per_second))
    orientations = sorted(o or "never shown when asked" for o in listener.bars.values())
    print("  scroll bars heard of: %d (%s); events %s" % (
        len(orientations), ", ".join(orientations) or "none", ", ".join(sorted(listener.names.get(SCROLL_BAR, ())))))
    for source in sorted(set(listener.names) - {SCROLL_BAR}):
        figures = ["%s %d, peak %d/s" % (kind, t.total(), t.peak())
                   for kind in (VALUE, SHOW_HIDE) for t in [listener.tally(source, kind)] if t.total()]
        print("  from the %s: %s; events %s" % (source, "; ".join(figures), ", ".join(sorted(listener.names[source]))))
    sys.stdout.flush()


def rates(text):
    try:
        values = [int(part) for part in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError("a comma-separated list of lines per second") from None
    if not values or min(values) < 1:
        raise argparse.ArgumentTypeError("lines per second, 1 or more")
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="3 s at 1000 lines/s")
    parser.add_argument("--seconds", type=int, default=20, help="the counting window at each rate")
    parser.add_argument("--rates", type=rates, default=rates("100,1000,4000"),
                        help="lines per second, one console each")
    parser.add_argument("console")
    parser.add_argument("simulator")
    args = parser.parse_args()
    if args.quick:
        args.seconds, args.rates = 3, [1000]
    if args.seconds < 1:
        parser.error("seconds must be at least 1")
    args.console, args.simulator = os.path.abspath(args.console), os.path.abspath(args.simulator)
    print("Scroll bar events: %d s at %s lines/s" % (args.seconds, ", ".join(str(r) for r in args.rates)), flush=True)

    with harness.headless_session("scroll-bar-bench-") as session:
        # pyatspi finds the accessibility bus through the session bus and display it starts with.
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ.update(DISPLAY=session.env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=session.env["DBUS_SESSION_BUS_ADDRESS"])
        try:
            import pyatspi
            from gi.repository import GLib
        except ImportError as error:
            harness.fail("%s: run with Debian's python3 (/usr/bin/python3), which has pyatspi" % error)
        listener = Listener(pyatspi, args.seconds)
        for rate in args.rates:
            counts = count_events(pyatspi, GLib, session, listener, args, rate)
            if max(counts, default=0) <= 0:
                harness.fail("no rows in the list during the count at %d lines/s" % rate)
            report(listener, rate, args.seconds, counts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
