#!/usr/bin/env python3
"""One run of the packed Windows console under wine, as an operator does it.

Unpacks the zip into a fresh directory and a fresh wine prefix, names COM1 as
a pseudo-terminal held here (COM2..COM9 as no device, so that wine gives none
of them to a /dev/ttyS*), starts can-adapter-console.exe on the X display
(Xvfb), and with the mouse: Open COM, Send (the composed line t7FF0 must reach
the pty, after the CR the library sends first on an open port), three frames written to the pty (the received list must change on
screen), Exit (the program must end with exit code 0).

Usage: packed_console_run.py <zip> [wine64]     (DISPLAY must be set)
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time
import tty
import zipfile

# Client-area points of the controls (app/Unit1.ui): group origin + control + half its size.
OPEN_COM = (8 + 334 + 37, 8 + 32 + 12)
SEND = (8 + 368 + 40, 136 + 142 + 12)
EXIT = (632 + 44, 280 + 12)
LIST = (8 + 6, 320 + 20, 699, 149)  # x, y, width, height of the received list


def fail(message):
    print("packed console run: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def quiet(command, env):
    # Output to /dev/null, not captured: a wineserver it starts would hold a pipe open.
    return subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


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


def window_origin(name):
    found = subprocess.run(["xdotool", "search", "--name", "^" + name + "$"], capture_output=True, text=True)
    for window in found.stdout.split():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(values.get("WIDTH", "0")) > 100:
            return int(values["X"]), int(values["Y"])
    return None


def click(origin, point):
    subprocess.run(["xdotool", "mousemove", str(origin[0] + point[0]), str(origin[1] + point[1]),
                    "click", "1"], check=True)
    time.sleep(0.5)


def list_pixels(origin):
    x, y, width, height = LIST
    crop = "%dx%d+%d+%d" % (width, height, origin[0] + x, origin[1] + y)
    return subprocess.run(["import", "-window", "root", "-crop", crop, "rgb:-"],
                          capture_output=True, check=True).stdout


def main():
    if len(sys.argv) < 2 or "DISPLAY" not in os.environ:
        fail("usage: packed_console_run.py <zip> [wine64], with DISPLAY set")
    wine = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/wine/wine64"
    wineserver = os.path.join(os.path.dirname(wine), "wineserver")
    work = tempfile.mkdtemp(prefix="packed-console-")
    with zipfile.ZipFile(sys.argv[1]) as archive:
        archive.extractall(work)
        names = archive.namelist()
    for licence in ("LICENSE.txt", "licenses/qt/LGPL-3.0-only.txt"):
        if not any(name.endswith("/" + licence) or name == licence for name in names):
            fail("no " + licence + " in " + sys.argv[1])
    found = [os.path.join(root, "can-adapter-console.exe")
             for root, _, files in os.walk(work) if "can-adapter-console.exe" in files]
    if not found:
        fail("no can-adapter-console.exe in " + sys.argv[1])
    exe = found[0]

    env = dict(os.environ, WINEPREFIX=os.path.join(work, "wine-prefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("QT_QPA_PLATFORM", None)
    if quiet([wine, "wineboot", "-i"], env) != 0:
        fail("wineboot")
    quiet([wineserver, "-k"], env)
    quiet([wineserver, "-w"], env)

    master, slave = pty.openpty()
    tty.setraw(slave)
    slave_path = os.ttyname(slave)
    reg = os.path.join(work, "com-ports.reg")
    with open(reg, "w", newline="") as f:
        f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n")
        for port in range(1, 10):
            f.write('"COM%d"="%s"\r\n' % (port, slave_path if port == 1 else ""))
    if quiet([wine, "regedit", "/S", reg], env) != 0:
        fail("regedit")
    quiet([wineserver, "-k"], env)
    quiet([wineserver, "-w"], env)

    console = subprocess.Popen([wine, exe], env=env, cwd=os.path.dirname(exe),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        origin = wait_for(lambda: window_origin("Form1"), 60, "window \"Form1\"")
        time.sleep(1)
        print("packed console run: Form1 at %d,%d" % origin)
        click(origin, OPEN_COM)
        click(origin, SEND)
        # The first line after an open comes after one CR of the library's own.
        sent = read_until(master, b"t7FF0\r", 10)
        if sent != b"\rt7FF0\r":
            fail("Send wrote %r to COM1, not b'\\rt7FF0\\r'" % sent)
        print("packed console run: Open COM and Send wrote %r" % sent)
        empty_list = list_pixels(origin)
        os.write(master, b"t1232AABB\rT0008\re0000012321122\r")
        wait_for(lambda: list_pixels(origin) != empty_list, 10, "received row on screen")
        print("packed console run: rows received")
        click(origin, EXIT)
        try:
            code = console.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the console did not end after Exit")
        if code != 0:
            fail("the console ended with exit code %d" % code)
        print("packed console run: Exit ended the console with exit code 0")
    finally:
        if console.poll() is None:
            console.kill()
        quiet([wineserver, "-k"], env)
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
