"""The console under wine, driven as an operator drives it (shared by the package's runs).

A fresh wine prefix with COM1 named as a pseudo-terminal held here and COM2..COM9
as no device (so that wine gives none of them to a /dev/ttyS*), reported as
Windows 10 (the console's and the installer's minimum), with wine's menu builder
off (nothing is written into the user's home). The console is then driven with
the mouse through xdotool on the X display: Open COM, Send, rows received, Exit.
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import time
import tty

# Client-area points of the controls (app/Unit1.ui): group origin + control + half its size.
OPEN_COM = (8 + 334 + 37, 8 + 32 + 12)
SEND = (8 + 368 + 40, 136 + 142 + 12)
EXIT = (632 + 44, 280 + 12)
LIST = (8 + 6, 320 + 20, 699, 149)  # x, y, width, height of the received list


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def run_main(name, main):
    """Runs main(), reporting a Failure as `name: FAILED: ...` and exit status 1."""
    try:
        main()
    except Failure as failure:
        print(name + ": FAILED: " + str(failure), file=sys.stderr)
        sys.exit(1)


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    fail("no " + what + " within %d s" % seconds)


def read_until(master, end, seconds):
    data = b""
    deadline = time.monotonic() + seconds
    while not data.endswith(end) and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            data += os.read(master, 256)
    return data


class WinePrefix:
    """A wine prefix of its own in `directory`, with COM1 on a pty (`master` is its far end)."""

    def __init__(self, directory, wine="/usr/lib/wine/wine64", home=None):
        self.wine = wine
        # Debian keeps wineserver beside the loaders in /usr/lib/wine, off PATH.
        self.wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        self.path = directory
        self.env = dict(os.environ, WINEPREFIX=directory, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.env.pop("QT_QPA_PLATFORM", None)
        if home:  # where wine would write the user's menu entries and file types
            os.makedirs(home, exist_ok=True)
            # Mesa's shader cache (Debian 13's Mesa keeps one for wine's OpenGL) is the graphics
            # driver's, not the program's: off, so that the home folder shows only what wine writes.
            self.env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                            XDG_CONFIG_HOME=os.path.join(home, ".config"), MESA_SHADER_CACHE_DISABLE="true")
        if self.quiet("wineboot", "-i") != 0:
            fail("wineboot")
        self.settle()
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.slave = slave
        reg = os.path.join(os.path.dirname(directory), os.path.basename(directory) + "-com-ports.reg")
        with open(reg, "w", newline="") as f:
            f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n")
            for port in range(1, 10):
                f.write('"COM%d"="%s"\r\n' % (port, os.ttyname(slave) if port == 1 else ""))
        if self.quiet_retried("regedit", "/S", reg) != 0 or self.quiet_retried("winecfg", "/v", "win10") != 0:
            fail("naming the COM ports and the Windows version in the registry")
        os.remove(reg)
        self.settle()

    def quiet(self, *command):
        # Output to /dev/null, not captured: a wineserver it starts would hold a pipe open.
        return subprocess.run([self.wine, *command], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def quiet_retried(self, *command, tries=3):
        """quiet(), tried again after the server has gone: a client meeting a server still
        going away exits at once."""
        for _ in range(tries - 1):
            status = self.quiet(*command)
            if status == 0:
                return status
            self.settle()
            time.sleep(1)
        return self.quiet(*command)

    def settle(self):
        """Ends the prefix's wineserver once its programs have ended (it rereads the registry)."""
        subprocess.run([self.wineserver, "-w"], env=self.env)

    def kill(self):
        subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)

    def start(self, exe, *arguments, variables=None):
        """Starts `exe` in its folder, with the environment `variables` added."""
        return subprocess.Popen([self.wine, exe, *arguments], env=dict(self.env, **(variables or {})),
                                cwd=os.path.dirname(exe), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unix_path(self, windows_path):
        """The file of a C:\\ path in this prefix."""
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))


def window_geometry(name):
    """(x, y, width, height) of the shown window titled `name`, None while there is none."""
    found = subprocess.run(["xdotool", "search", "--name", "^" + name + "$"], capture_output=True, text=True)
    for window in found.stdout.split():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(values.get("WIDTH", "0")) > 100:
            return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
    return None


def window_origin(name):
    geometry = window_geometry(name)
    return geometry[:2] if geometry else None


def click(origin, point):
    subprocess.run(["xdotool", "mousemove", str(origin[0] + point[0]), str(origin[1] + point[1]),
                    "click", "1"], check=True)
    time.sleep(0.5)


def list_pixels(origin):
    x, y, width, height = LIST
    crop = "%dx%d+%d+%d" % (width, height, origin[0] + x, origin[1] + y)
    return subprocess.run(["import", "-window", "root", "-crop", crop, "rgb:-"],
                          capture_output=True, check=True).stdout


def operate_until_exit(console, master, say):
    """Open COM, Send (t7FF0 must reach the pty), three frames in (the list must change on
    screen), then a click on Exit; returns at once after it, with the console still ending."""
    origin = wait_for(lambda: window_origin("Form1"), 60, "window \"Form1\"")
    time.sleep(1)
    say("Form1 at %d,%d" % origin)
    click(origin, OPEN_COM)
    click(origin, SEND)
    # The first line after an open comes after one CR of the library's own.
    sent = read_until(master, b"t7FF0\r", 10)
    if sent != b"\rt7FF0\r":
        fail("Send wrote %r to COM1, not b'\\rt7FF0\\r'" % sent)
    say("Open COM and Send wrote %r" % sent)
    empty_list = list_pixels(origin)
    os.write(master, b"t1232AABB\rT0008\re0000012321122\r")
    wait_for(lambda: list_pixels(origin) != empty_list, 10, "received row on screen")
    say("rows received")
    if console.poll() is not None:
        fail("the console ended before Exit")
    click(origin, EXIT)


def operate_simulated_until_exit(console, say):
    """Open COM on the library's simulated adapter: its generated frames must change the list on
    screen; then a click on Exit, returning at once after it."""
    origin = wait_for(lambda: window_origin("Form1"), 60, "window \"Form1\"")
    time.sleep(1)
    empty_list = list_pixels(origin)
    click(origin, OPEN_COM)
    wait_for(lambda: list_pixels(origin) != empty_list, 10, "generated frame on screen")
    say("Open COM on the simulated adapter: its frames are listed")
    if console.poll() is not None:
        fail("the console ended before Exit")
    click(origin, EXIT)


def expect_exit_code_0(console, say):
    try:
        code = console.wait(timeout=20)
    except subprocess.TimeoutExpired:
        fail("the console did not end after Exit")
    if code != 0:
        fail("the console ended with exit code %d" % code)
    say("Exit ended the console with exit code 0")
