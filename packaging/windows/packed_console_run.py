#!/usr/bin/env python3
"""One run of the packed Windows console under wine, as an operator does it.

Unpacks the zip into a fresh directory and a fresh wine prefix (wine_console.py:
COM1 on a pseudo-terminal), starts can-adapter-console.exe on the X display
(Xvfb), and with the mouse: Open COM, Send (the composed line t7FF0 must reach
the pty, after the CR the library sends first on an open port), three frames
written to the pty (the received list must change on screen), Exit (the program
must end with exit code 0). Then once more as README.txt tells a user without an
adapter, with UART_COM1=simulated: Open COM, the generated frames change the
list, Exit.

Usage: packed_console_run.py <zip> [wine64]     (DISPLAY must be set)
"""
import os
import shutil
import sys
import tempfile
import zipfile

from wine_console import (WinePrefix, expect_exit_code_0, fail, operate_simulated_until_exit, operate_until_exit,
                          run_main)


def say(message):
    print("packed console run: " + message)


def run(console, operate):
    """Operates the started console until Exit, which must end it with exit code 0."""
    try:
        operate(console)
        expect_exit_code_0(console, say)
    finally:
        if console.poll() is None:
            console.kill()


def main():
    if len(sys.argv) < 2 or "DISPLAY" not in os.environ:
        fail("usage: packed_console_run.py <zip> [wine64], with DISPLAY set")
    work = tempfile.mkdtemp(prefix="packed-console-")
    prefix = None
    try:
        with zipfile.ZipFile(sys.argv[1]) as archive:
            archive.extractall(work)
        found = [os.path.join(root, "can-adapter-console.exe")
                 for root, _, files in os.walk(work) if "can-adapter-console.exe" in files]
        if not found:
            fail("no can-adapter-console.exe in " + sys.argv[1])
        prefix = WinePrefix(os.path.join(work, "wine-prefix"), *sys.argv[2:3])
        run(prefix.start(found[0]), lambda console: operate_until_exit(console, prefix.master, say))
        run(prefix.start(found[0], variables={"UART_COM1": "simulated"}),
            lambda console: operate_simulated_until_exit(console, say))
    finally:
        if prefix:
            prefix.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_main("packed console run", main)
