#!/usr/bin/env python3
"""The installer under wine, as Windows users meet it: install, run, uninstall, nothing left.

Each run in a fresh prefix (wine_console.py: COM1 on a pseudo-terminal,
Windows 10, wine's menu builder off) with a home folder of its own, which must
stay without files (no menu entry or file type leaks into the user's home):
  1. for the current user through the installer's pages, clicked through with
     the mouse (a screenshot of each page is kept in OUT), the Finish page's
     "Run CAN Adapter Console" box starting the console;
  2. silently for the current user (/S /CurrentUser) and
  3. silently for all users (/S /AllUsers).
After each install: the files in the mode's folder (the user's programs folder or
Program Files), the Start-menu entries and the uninstall entry in the registry
(HKCU or HKLM) are there. An uninstall while the console runs must end without
removing anything (it waits, then gives up). The console is driven (Open COM,
Send, rows received, Exit), and right after the click on Exit the uninstall
entry's quiet command removes it: then the prefix's files must list as before
the install, the registry entry must be gone, and after a restart (wineboot -r) no file
of the uninstaller's copy may remain in the temporary folder.

Usage: installer_run.py <installer.exe> <OUT>     (DISPLAY must be set)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from wine_console import (WinePrefix, expect_exit_code_0, fail, operate_until_exit, run_main, wait_for, window_geometry,
                          window_origin)

NAME = "CAN Adapter Console"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + NAME
# Next, I Agree, Install and Finish, as a share of the installer window's width and height: the
# window's size follows its dialog font's (497 x 333 with wine's Tahoma).
NEXT_BUTTON = (360 / 497, 311 / 333)
PAGES = ["welcome", "licence", "users", "folder", "finish"]


def say(message):
    print("installer run: " + message, flush=True)


def files_of(prefix):
    """Every path under drive_c but the temporary folders, which the uninstaller's copy uses,
    and the user's programs folder itself (Windows' known folder, made by the first per-user
    install of any program)."""
    listed = set()
    for root, dirs, names in os.walk(os.path.join(prefix.path, "drive_c")):
        dirs[:] = [d for d in dirs if d != "Temp"]
        for name in dirs + names:
            listed.add(os.path.relpath(os.path.join(root, name), prefix.path))
    return {p for p in listed if not p.replace(os.sep, "/").endswith("/AppData/Local/Programs")}


def uninstaller_leftovers(prefix):
    """Files of the uninstaller's copy in a temporary folder. Its folder is left aside: it is
    to be deleted at the restart too, but wine deletes in the order listed, the folder first."""
    found = []
    for root, dirs, _ in os.walk(os.path.join(prefix.path, "drive_c", "users")):
        found += [os.path.join(r, n) for d in dirs if d.startswith("~nsu")
                  for r, _, ns in os.walk(os.path.join(root, d)) for n in ns]
    return found


def registry_value(prefix, root, value):
    """The value of the uninstall entry under HKCU or HKLM (64-bit view), None without one."""
    with tempfile.TemporaryFile() as out:  # a file, not a pipe, which a wineserver started would hold
        code = subprocess.run([prefix.wine, "reg", "query", root + "\\" + UNINSTALL_KEY, "/v", value, "/reg:64"],
                              env=prefix.env, stdout=out, stderr=subprocess.DEVNULL).returncode
        out.seek(0)
        text = out.read().decode("utf-8", "replace")
    if code != 0:
        return None
    for line in text.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[0] == value:
            return parts[2]
    fail("reg query printed no " + value + ": " + text)


def split_command(command):
    """"C:\\...\\Uninstall.exe" /CurrentUser /S -> (the exe, its switches)."""
    if not command.startswith('"'):
        fail("the uninstall command is not quoted: " + command)
    exe, _, switches = command[1:].partition('"')
    return exe, switches.split()


def click_through_pages(prefix, installer, out):
    prefix.start(installer, "/CurrentUser")
    x, y, width, height = wait_for(lambda: window_geometry(NAME + " Setup"), 60, "installer window")
    next_button = (x + round(NEXT_BUTTON[0] * width), y + round(NEXT_BUTTON[1] * height))
    shots = []
    for page in PAGES:
        if page == "finish":  # once the files are in: the installing page moves on by itself
            wait_for(lambda: registry_value(prefix, "HKCU", "InstallLocation"), 60, "installation")
        time.sleep(1.5)
        shot = os.path.join(out, "installer-%d-%s.png" % (len(shots) + 1, page))
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), shot], check=True)
        if shots and open(shot, "rb").read() == open(shots[-1], "rb").read():
            fail("the installer showed no new page after " + os.path.basename(shots[-1]))
        shots.append(shot)
        subprocess.run(["xdotool", "mousemove", str(next_button[0]), str(next_button[1]), "click", "1"], check=True)
    say("pages " + ", ".join(PAGES) + " (screenshots in " + out + "); Finish ran the console")


def console_process(prefix, exe):
    """The running console started by the Finish page (a wine process outside our hands)."""
    class Started:
        def poll(self):
            return None if self.running() else 0

        def running(self):
            return subprocess.run(["pgrep", "-f", re.escape(exe)], stdout=subprocess.DEVNULL).returncode == 0

        def wait(self, timeout):
            deadline = time.monotonic() + timeout
            while self.running():
                if time.monotonic() > deadline:
                    raise subprocess.TimeoutExpired("console", timeout)
                time.sleep(0.2)
            return 0
    return Started()


def wait_for_uninstaller(prefix):
    """The uninstaller runs as a copy of itself in the temporary folder: waits for it to end."""
    time.sleep(1)
    deadline = time.monotonic() + 60
    while subprocess.run(["pgrep", "-f", "~nsu"], stdout=subprocess.DEVNULL).returncode == 0:
        if time.monotonic() > deadline:
            fail("the uninstaller did not end within 60 s")
        time.sleep(0.2)


def install_run_uninstall(work, installer, mode, out):
    name = mode.strip("/").lower() + ("-pages" if out else "")
    home = os.path.join(work, name + "-home")
    # wine32's loader (Debian keeps it off PATH): NSIS's stub is a 32-bit program.
    prefix = WinePrefix(os.path.join(work, name), "/usr/lib/wine/wine", home)
    try:
        before = files_of(prefix)
        root = "HKLM" if mode == "/AllUsers" else "HKCU"
        if out:
            click_through_pages(prefix, installer, out)
        else:
            code = subprocess.run([prefix.wine, installer, "/S", mode], env=prefix.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            if code != 0:
                fail(installer + " /S " + mode + " ended with exit code %d" % code)
        location = wait_for(lambda: registry_value(prefix, root, "InstallLocation"), 30, "uninstall entry in " + root)
        expected = {"/CurrentUser": "\\AppData\\Local\\Programs\\" + NAME, "/AllUsers": "C:\\Program Files\\" + NAME}
        if not location.endswith(expected[mode]):
            fail(mode + " installed into " + location)
        exe = location + "\\can-adapter-console.exe"
        menu = {"/CurrentUser": "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/" + NAME,
                "/AllUsers": "ProgramData/Microsoft/Windows/Start Menu/Programs/" + NAME}[mode]
        links = [p for p in files_of(prefix) - before if p.replace(os.sep, "/").endswith(menu + "/" + NAME + ".lnk")]
        if not os.path.isfile(prefix.unix_path(exe)) or not links:
            fail("after " + mode + ": " + exe + " or its Start-menu entry is missing")
        say("%s: installed into %s, uninstall entry in %s, Start-menu entry %s" % (mode, location, root, links[0]))
        uninstall, switches = split_command(registry_value(prefix, root, "QuietUninstallString"))

        console = console_process(prefix, exe) if out else prefix.start(prefix.unix_path(exe))
        if mode == "/CurrentUser" and not out:
            wait_for(lambda: window_origin("Form1"), 60, "window \"Form1\"")
            subprocess.run([prefix.wine, uninstall, *switches], env=prefix.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for_uninstaller(prefix)
            if not os.path.isfile(prefix.unix_path(exe)) or registry_value(prefix, root, "UninstallString") is None:
                fail("an uninstall while the console runs removed it")
            say("an uninstall while the console runs ended with nothing removed")
        operate_until_exit(console, prefix.master, say)
        subprocess.run([prefix.wine, uninstall, *switches], env=prefix.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        expect_exit_code_0(console, say)
        wait_for_uninstaller(prefix)
        prefix.settle()
        left = sorted(files_of(prefix) - before)
        if left:
            fail("the uninstall right after Exit left " + ", ".join(left[:8]))
        if registry_value(prefix, root, "UninstallString") is not None:
            fail("the uninstall left its entry in " + root)
        prefix.quiet("wineboot", "-r")
        prefix.settle()
        if uninstaller_leftovers(prefix):
            fail("after a restart the uninstaller's copy is still there: " + ", ".join(uninstaller_leftovers(prefix)))
        leaked = [os.path.join(r, n) for r, _, names in os.walk(home) for n in names]
        if leaked:
            fail("wine wrote into the user's home: " + ", ".join(leaked[:8]))
        say(mode + ": the uninstall right after Exit left no file, no registry entry, and nothing after a restart;"
            " nothing was written into the user's home")
    finally:
        prefix.kill()


def main():
    if len(sys.argv) != 3 or "DISPLAY" not in os.environ:
        fail("usage: installer_run.py <installer.exe> <screenshot folder>, with DISPLAY set")
    installer, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="installer-run-")
    try:
        install_run_uninstall(work, installer, "/CurrentUser", out)
        install_run_uninstall(work, installer, "/CurrentUser", None)
        install_run_uninstall(work, installer, "/AllUsers", None)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_main("installer run", main)
