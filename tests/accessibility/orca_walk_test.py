#!/usr/bin/env python3
"""Walks the console's window with the keyboard alone under Debian's Orca screen reader and checks
what Orca speaks at each stop.

Everything runs headless and private to the test: Xvfb, a session bus, the accessibility bus,
openbox (so the new window is activated), speech-dispatcher with its dummy output module, and Orca
writing its debug log, whose "SPEECH OUTPUT:" lines are what it would speak. The simulated adapter
echoes every line the console sends, so a Send brings a received row.

Usage: orca_walk_test.py CONSOLE SIMULATOR
Prints the transcript of the walk (what was spoken at each stop) and fails on the first stop whose
speech misses what a blind operator needs to hear there.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

# Generous bounds: a loaded CI machine may take seconds to start Orca or to answer a key.
START_SECONDS = 90
STOP_SECONDS = 20
QUIET_SECONDS = 1.5

# An utterance may run over several lines (a message box's text); Orca 43 writes its voice
# right after it, Orca 48 a space and then the voice.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\[?\{'established|\n\d\d:\d\d:)", re.S)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


class Session:
    """The headless desktop: every process started here, stopped in reverse order."""

    def __init__(self, root):
        self.root = root
        self.processes = []
        self.env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                     "QT_ACCESSIBILITY", "SESSION_MANAGER"):
            self.env.pop(name, None)
        runtime = os.path.join(root, "run")
        os.mkdir(runtime, 0o700)
        self.env.update(HOME=root, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(root, "config"),
                        XDG_DATA_HOME=os.path.join(root, "data"), XDG_CACHE_HOME=os.path.join(root, "cache"),
                        NO_AT_BRIDGE="0", GTK_MODULES="", LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def start(self, argv, name, **kwargs):
        log = open(os.path.join(self.root, name + ".log"), "w")
        process = subprocess.Popen(argv, env=self.env, stdout=kwargs.pop("stdout", log), stderr=log,
                                   start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()

    def x_server(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                   "xvfb", pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as displays:
            number = displays.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def session_bus(self):
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], "dbus",
                         stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            fail("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def accessibility_bus(self):
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self.start([launcher, "--launch-immediately"], "at-spi-bus")
        wait_until(lambda: self.bus_answers("org.a11y.Bus"), START_SECONDS, "the accessibility bus")

    def bus_answers(self, name):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                                env=self.env, capture_output=True, text=True)
        return "boolean true" in result.stdout

    def speech_server(self):
        config = os.path.join(self.root, "config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            # No sound card here: the dummy module plays into ALSA's null device.
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                       'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        self.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
                    "--log-dir", self.root, "--log-level", "4"], "speechd")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        wait_until(lambda: os.path.exists(socket), START_SECONDS, "speech-dispatcher")

    def window_manager(self):
        self.start(["openbox", "--sm-disable"], "openbox")


class Orca:
    """Orca with its debug log. Orca writes the log through Python's buffered file, which would hold
    back the last lines until more come; written to a terminal it is flushed line by line, so the
    log goes to a pseudo-terminal, read here as it comes (and kept in orca-debug.out)."""

    def __init__(self, session):
        master, slave = os.openpty()
        tty.setraw(slave)
        self.master, self.slave = master, slave
        self.lock = threading.Lock()
        self.log = []
        self.read = 0
        kept = open(os.path.join(session.root, "orca-debug.out"), "w")
        threading.Thread(target=self.drain, args=(kept,), daemon=True).start()
        prefs = os.path.join(session.root, "orca-prefs")
        os.mkdir(prefs)
        session.start(["orca", "--replace", "--user-prefs", prefs, "--debug-file", os.ttyname(slave)], "orca")
        # Orca says "Screen reader on." once it listens.
        wait_until(lambda: SPEECH.search(self.text()), START_SECONDS, "Orca to start")
        self.read = len(self.text())

    def drain(self, kept):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            text = chunk.decode(errors="replace")
            kept.write(text)
            kept.flush()
            with self.lock:
                self.log.append(text)

    def text(self):
        with self.lock:
            joined = "".join(self.log)
            self.log = [joined]
            return joined

    def speech_since_last(self):
        text = self.text()
        return text[self.read:], len(text)

    def spoken(self, seconds=STOP_SECONDS, condition=lambda _: True):
        """Waits until Orca said something that satisfies `condition` and then fell quiet; returns what
        it said since the last call."""
        deadline = time.monotonic() + seconds
        utterances, last_change, seen = [], time.monotonic(), 0
        while time.monotonic() < deadline:
            new, _ = self.speech_since_last()
            utterances = SPEECH.findall(new)
            if len(utterances) != seen:
                seen, last_change = len(utterances), time.monotonic()
            elif utterances and condition(utterances) and time.monotonic() - last_change >= QUIET_SECONDS:
                break
            time.sleep(0.1)
        self.read = self.speech_since_last()[1]
        return utterances


class Walk:
    def __init__(self, session, orca):
        self.session, self.orca = session, orca
        self.failures = []

    def keys(self, *keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], env=self.session.env, check=True)
            time.sleep(0.3)

    def stop(self, title, keys, expect, unsaid=(), absent=(), once=()):
        """Presses `keys`, records what Orca says and checks it: each pattern of `expect` must match
        what was said (the utterances joined by spaces), no utterance may be one `unsaid` matches
        whole, no pattern of `absent` may match anywhere in what was said, and each pattern of `once`
        must match exactly one utterance."""
        self.keys(*keys)
        said = self.orca.spoken(condition=lambda spoken: all(re.search(e, " ".join(spoken)) for e in expect))
        print("-- %s [%s]" % (title, " ".join(keys)))
        for utterance in said:
            print("   " + repr(utterance))
        for pattern in expect:
            if not re.search(pattern, " ".join(said)):
                self.failures.append("%s: not said: %s" % (title, pattern))
        for pattern in unsaid:
            if any(re.fullmatch(pattern, utterance, re.S) for utterance in said):
                self.failures.append("%s: said: %r" % (title, pattern))
        for pattern in absent:
            if re.search(pattern, " ".join(said)):
                self.failures.append("%s: said: %s" % (title, pattern))
        for pattern in once:
            times = sum(1 for utterance in said if re.search(pattern, utterance))
            if times != 1:
                self.failures.append("%s: said %d times: %s" % (title, times, pattern))
        sys.stdout.flush()

    def clipboard_holds(self, title, expected):
        """Checks the clipboard's text (read with xclip from its owner, the console)."""
        copied = subprocess.run(["xclip", "-selection", "clipboard", "-out"], env=self.session.env,
                                capture_output=True, text=True, timeout=STOP_SECONDS).stdout
        print("-- %s: the clipboard" % title)
        for line in copied.splitlines():
            print("   " + repr(line))
        if copied != expected:
            self.failures.append("%s: the clipboard holds %r, not %r" % (title, copied, expected))


@contextlib.contextmanager
def headless_session(prefix):
    """Xvfb, the session and accessibility buses and openbox, in a folder of its own (kept with
    ORCA_WALK_KEEP set); yields the session, and stops every process on leaving."""
    root = tempfile.mkdtemp(prefix=prefix)
    session = Session(root)
    try:
        session.x_server()
        session.session_bus()
        session.accessibility_bus()
        session.window_manager()
        yield session
    finally:
        session.stop()
        if os.environ.get("ORCA_WALK_KEEP"):
            print("logs kept in " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)


@contextlib.contextmanager
def desktop(prefix):
    """The headless session with speech-dispatcher and Orca listening; yields the session and Orca."""
    with headless_session(prefix) as session:
        session.speech_server()
        yield session, Orca(session)


def start_adapter(session, simulator, options, name):
    """Starts the simulated adapter with `options` (its stderr in NAME.log); returns the path of its
    pseudo-terminal."""
    adapter = session.start([simulator] + options, name, stdout=subprocess.PIPE, text=True)
    pty = adapter.stdout.readline().strip()
    if not pty:
        fail("the simulated adapter (%s) did not start" % " ".join(options))
    return pty


def launch_console(session, console, port, name="console"):
    """Starts the console with COM1 on `port` and COM2 on a device that does not exist, its
    accessibility bridge on whether or not a screen reader runs (its stdout and stderr in NAME.log);
    returns its process."""
    session.env["UART_COM1"] = port
    session.env["UART_COM2"] = "/nonexistent/can-adapter"
    session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    return session.start([console], name)


def start_console(session, orca, console, port, name="console"):
    """Starts the console (launch_console) and prints what Orca says as its window appears; returns
    the console's process."""
    process = launch_console(session, console, port, name)
    first = orca.spoken(START_SECONDS, lambda spoken: any("Form1" in u for u in spoken))
    print("-- the window appears")
    for utterance in first:
        print("   " + utterance)
    return process


# Lines of Qt's accessibility bridge telling that a screen reader was told of, or asked for, an
# object that is gone or that its parent does not know: Qt 6.4's and Qt 6.8's. (Qt 6.4's
# "keyEventError ... NoReply" is not one: Orca, busy, answered a key's round trip late, and Qt
# delivered the key anyway.)
BRIDGE_COMPLAINTS = re.compile(r"Fix my children|Could not find accessible on path|"
                               r"invalid interface|Accessible invalid|Invalid index")

# The frames of the burst: 2100 of them at 1000 a second cross the cap four times (the 501st row,
# numbered 500, empties the list), leaving rows 0 to 95, frames 2004 to 2099 (t, T, e, E in turn).
BURST_FRAMES = 2100
BURST_ROWS = BURST_FRAMES % (500 + 1)
# A header may be said before a cell. Orca 48 at times says instead one of the window's field labels
# ("DLC 7D4", "Data Bit 00"; "RTR Clear button" elsewhere): it keeps each object's label, for a
# minute, under the address of libatspi's object, and an object made where a freed one was (a cell
# after the cap's emptying) meets that one's label. The labels are of one or two words.
CELL_APART = r"\W+(?:[\w()]+\W+){0,2}"


def row(*cells):
    """What Orca says of a whole row: its cells in order, perhaps each after its header."""
    return r"\b" + CELL_APART.join(re.escape(cell) for cell in cells) + r"\b"


# Row 0 of the burst's end, frame 2004 (0x7D4): a standard data frame of 8 bytes, the sequence then
# its complement; the last row, frame 2099 (0x833), a 29-bit remote frame.
FIRST_BURST_ROW = row("0", "11-Bit", "7D4", "N", "8", "00", "00", "07", "D4", "FF", "FF", "F8", "2B")
LAST_BURST_ROW = row(str(BURST_ROWS - 1), "29-Bit", "833", "Y", "8")
ECHOED_ROW = row("0", "11-Bit", "7FF", "N", "0")
# The same row copied: the headers' line, then its cells and its line, tab-separated.
COPIED_HEADERS = "\t".join(["No.", "Mode", "ID", "RTR", "DLen"] + ["D%d" % n for n in range(8)] + ["Line"]) + "\n"
ECHOED_ROW_COPIED = "\t".join(["0", "11-Bit", "7FF", "N", "0"] + [""] * 8 + ["t7FF0"]) + "\n"


def walk_the_list_after_a_burst(session, orca, walk, console, simulator):
    """A second console, COM1 on an adapter that sends a burst at 1000 frames/s and echoes: the list
    entered, moved through, emptied and holding one row, as a listener meets it."""
    pty = start_adapter(session, simulator, ["--echo", "--generate", "--rate", "1000", "--count", str(BURST_FRAMES),
                                             "--mix", "tTeE"], "simulator-burst")
    start_console(session, orca, console, pty, "console-burst")
    # From Exit (Close COM is disabled) to Open COM; the burst then lasts about two seconds.
    walk.stop("Open COM, the burst", ["Tab", "Return"], [r"COM1 open"])
    # The news of the burst, once the keys rest: the list's emptying at its cap (four times, told in
    # one news or, on a slow machine, over two), then the rows it holds at the end.
    walk.stop("the burst's news", [], [r"List full at 500 rows, emptied\b", r"\b%d rows\b" % BURST_ROWS])
    # Open COM passed the focus on to the ID field: F6 goes on to the list.
    walk.stop("the list entered after the burst", ["F6"], [r"\b%d rows\b" % BURST_ROWS, FIRST_BURST_ROW])
    walk.stop("Ctrl+End", ["ctrl+End"], [LAST_BURST_ROW], absent=[r"not selected"])
    walk.stop("Ctrl+Home", ["ctrl+Home"], [FIRST_BURST_ROW], absent=[r"not selected"])
    walk.stop("Up on the first row", ["Up"], [FIRST_BURST_ROW])
    # Tab leaves the list for Exit, the Tab stop after Clear; Shift+F6 from Clear, which is in no
    # pane, goes to the list.
    walk.stop("Clear", ["Tab", "shift+Tab", "Return"], [r"List cleared"])
    walk.stop("the empty list entered", ["shift+F6"], [r"\b[Ee]mpty\b"])
    # The message group's first field, then Send (12 Tabs on): the echo is the list's one row.
    walk.stop("one row sent", ["shift+F6"] + ["Tab"] * 12 + ["Return"], [r"Sent t7FF0"])
    walk.stop("the list of one row entered", ["F6"], [r"\b1 row\b", ECHOED_ROW])
    walk.stop("Ctrl+Home on the one row", ["ctrl+Home"], [ECHOED_ROW])
    walk.stop("Down on the one row", ["Down"], [ECHOED_ROW])
    walk.stop("Up on the one row", ["Up"], [ECHOED_ROW])
    walk.stop("the row copied", ["ctrl+c"], [r"Copied 1 row\b"])
    walk.clipboard_holds("the row copied", COPIED_HEADERS + ECHOED_ROW_COPIED)


def bridge_complaints(root, names):
    """The bridge's complaints in the consoles' output (NAME.log each), counted by kind."""
    failures = []
    for name in names:
        with open(os.path.join(root, name + ".log"), errors="replace") as log:
            lines = [line for line in log if BRIDGE_COMPLAINTS.search(line)]
        kinds = {}
        for line in lines:
            kind = BRIDGE_COMPLAINTS.search(line).group(0)
            kinds[kind] = kinds.get(kind, 0) + 1
        print("-- %s's standard error: %s" % (name, ", ".join("%d x %r" % (n, k) for k, n in kinds.items()) or
                                               "no complaint of the bridge"))
        for line in lines[:5]:
            print("   " + line.rstrip())
        if lines:
            failures.append("%s: %d complaints of the accessibility bridge" % (name, len(lines)))
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    console, simulator = (os.path.abspath(path) for path in sys.argv[1:])
    with desktop("orca-walk-") as (session, orca):
        pty = start_adapter(session, simulator, ["--echo"], "simulator")
        console_process = start_console(session, orca, console, pty)

        walk = Walk(session, orca)
        # The focus starts on Exit; Close COM is disabled, so Open COM, then the port box.
        walk.stop("the port box", ["Tab"] * 2, [r"COM Port"])
        # A change of its value is heard, and nothing of the field's text being unselected.
        walk.stop("the port box's next port", ["Down"], [r"COM2"], unsaid=[r"Text unselected\."])
        walk.stop("the port box's port back", ["Up"], [r"COM1"], unsaid=[r"Text unselected\."])
        # The other four settings, then the ID field. A field is presented as its label, perhaps its
        # role, then its whole value, once: nothing of Tab selecting its text or unselecting the last.
        walk.stop("the ID field's value", ["Tab"] * 5, [r"ID\(Hex\)\W+(\w+\W+)?7FF\b"],
                  unsaid=[r"Text unselected\.", r"selected", r"7FF"])
        walk.stop("D0's value", ["Tab"] * 4, [r"D0\(H\)\W+(\w+\W+)?00\b"])
        # D1 to D7, past the disabled Send, to the raw-text field.
        walk.stop("the raw-text field's first focus", ["Tab"] * 8, [r"Raw text"])
        # The check box, Clear, Exit, then Open COM.
        # Open COM locks itself and the settings: the focus goes to the ID field at once.
        walk.stop("Open COM pressed with Return", ["Tab"] * 4 + ["Return"], [r"COM1 open", r"ID\(Hex\)"],
                  unsaid=[r".*(Data|Parity|Stop) Bit.*", r".*Baud Rate.*"])
        walk.stop("Send pressed with Return", ["Tab"] * 12 + ["Return"], [r"Sent t7FF0"])
        walk.stop("Send pressed again", ["Return"], [r"Sent t7FF0"])
        walk.stop("the list reached with F6", ["F6"], [r"Received CAN messages"])
        # A blank data cell is not read out (as "space").
        walk.stop("the second row", ["Down"], [r"\b1\W+11-Bit\W+7FF\W+N\W+0\b"], unsaid=[r"\s*"])
        walk.stop("the next cell, with its header", ["Right"], [r"Mode"])
        # Back to the settings (the open port's Close COM), closed; then COM2, whose device does not
        # exist: its error box is read as it opens, once, text and details.
        walk.stop("Close COM pressed", ["F6", "Return"], [r"COM1 closed"])
        walk.stop("COM2 chosen", ["Tab", "Down"], [r"COM2"])
        walk.stop("Open COM on COM2", ["shift+Tab", "Return"], [r"Open COM Error, Error Code 2", r"UART_COM2"],
                  once=[r"Open COM Error, Error Code 2"])
        walk.stop("the error box closed", ["Return"], [r"Open COM"])
        # A closed box's objects live on a few seconds after, while Orca still asks about them.
        time.sleep(8)
        console_process.terminate()
        console_process.wait(STOP_SECONDS)
        walk_the_list_after_a_burst(session, orca, walk, console, simulator)
        walk.failures += bridge_complaints(session.root, ["console", "console-burst"])
        if walk.failures:
            for failure in walk.failures:
                print("FAIL: " + failure)
            return 1
        print("PASS")
        return 0


if __name__ == "__main__":
    sys.exit(main())
