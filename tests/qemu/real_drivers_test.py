#!/usr/bin/env python3
"""The serial library on real kernel drivers: a small Linux guest under QEMU
(TCG) with an emulated FTDI adapter (ftdi_sio: /dev/ttyUSB0) and a 16550
(8250: /dev/ttyS1), each wired to a host pty on which this test plays the
adapter. The guest runs uart_guest_probe, driven command by command over its
console; QEMU's monitor finds the ptys and unplugs and replugs the adapter.

Usage: real_drivers_test.py LIBUART PROBE WORKDIR
Every wait is bounded; a failure says what was expected and what came."""
import glob
import lzma
import os
import queue
import re
import shutil
import socket
import stat
import subprocess
import sys
import threading
import time
import tty

BAUDS = [9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600]
MODULES = ["usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usbserial", "ftdi_sio"]
STOP_NAMES = {0: "1", 1: "1.5", 2: "2"}
PARITY_NAMES = {0: "N", 1: "O", 2: "E"}


class Failure(Exception):
    pass


def kernel_and_modules():
    """The newest installed kernel with its modules directory."""
    for vmlinuz in sorted(glob.glob("/boot/vmlinuz-*"), reverse=True):
        version = vmlinuz[len("/boot/vmlinuz-"):]
        if os.path.isdir(f"/lib/modules/{version}"):
            return vmlinuz, f"/lib/modules/{version}"
    raise Failure("no kernel in /boot with modules in /lib/modules (Debian package linux-image-amd64)")


def module_files(modules_dir):
    """The files of MODULES and what they depend on, in load order, from modules.dep."""
    deps = {}
    with open(os.path.join(modules_dir, "modules.dep")) as f:
        for line in f:
            path, _, needed = line.partition(":")
            deps[path] = needed.split()
    by_name = {re.sub(r"\.ko(\.xz|\.zst|\.gz)?$", "", os.path.basename(p)).replace("_", "-"): p for p in deps}
    order = []

    def add(path):
        for dep in deps.get(path, []):
            add(dep)
        if path not in order:
            order.append(path)

    for name in MODULES:
        path = by_name.get(name.replace("_", "-"))
        if path is None:
            if name in ("usb-common", "usbcore"):
                continue  # built into the kernel
            raise Failure(f"module {name} not found in {modules_dir}")
        add(path)
    return [os.path.join(modules_dir, p) for p in order]


def module_bytes(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".xz"):
        return lzma.decompress(data)
    if path.endswith(".zst"):
        return subprocess.run(["zstd", "-dc", path], check=True, capture_output=True).stdout
    return data


def program_bytes(path, work):
    """The file without its debug sections (a smaller initramfs boots faster)."""
    stripped = os.path.join(work, "stripped")
    source = os.path.realpath(path)
    if subprocess.run(["objcopy", "--strip-debug", source, stripped], capture_output=True).returncode == 0:
        source = stripped
    with open(source, "rb") as f:
        return f.read()


def shared_libraries(program):
    out = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    libs = re.findall(r"(/\S+) \(0x", out)
    if not libs:
        raise Failure(f"ldd found no libraries for {program}:\n{out}")
    return libs


class Cpio:
    """A newc archive, written without privileges (device nodes need none)."""

    def __init__(self):
        self.data = bytearray()
        self.ino = 1

    def _entry(self, name, mode, body=b"", rdev=(0, 0)):
        fields = [self.ino, mode, 0, 0, 1, 0, len(body), 0, 0, rdev[0], rdev[1], len(name) + 1, 0]
        self.ino += 1
        self.data += b"070701" + b"".join(b"%08X" % v for v in fields) + name.encode() + b"\0"
        self.data += b"\0" * (-len(self.data) % 4) + body
        self.data += b"\0" * (-len(self.data) % 4)

    def directory(self, name):
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, body, mode=0o755):
        parts = name.split("/")
        for i in range(1, len(parts)):
            parent = "/".join(parts[:i])
            if parent and parent not in self.dirs:
                self.dirs.add(parent)
                self.directory(parent)
        self._entry(name, stat.S_IFREG | mode, body)

    dirs = set()

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


INIT = """#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /tmp
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sys /sys
/bin/busybox mount -t devtmpfs dev /dev
for m in {modules}; do /bin/busybox insmod /modules/$m || echo "@ insmod $m failed"; done
/bin/busybox stty -F /dev/ttyS0 -echo
cd /
{probe} < /dev/ttyS0 > /dev/ttyS0 2>&1
/bin/busybox poweroff -f
"""


def build_initramfs(libuart, probe, work):
    vmlinuz, modules_dir = kernel_and_modules()
    busybox = shutil.which("busybox") or "/bin/busybox"
    if not os.path.exists(busybox) or "not a dynamic" not in subprocess.run(
            ["ldd", busybox], capture_output=True, text=True).stdout + subprocess.run(
            ["ldd", busybox], capture_output=True, text=True).stderr:
        raise Failure(f"{busybox} is missing or not static (Debian package busybox-static)")
    archive = Cpio()
    with open(busybox, "rb") as f:
        archive.file("bin/busybox", f.read())
    for lib in shared_libraries(probe) + [libuart]:
        archive.file(lib.lstrip("/"), program_bytes(lib, work))
    archive.file(probe.lstrip("/"), program_bytes(probe, work))
    names = []
    for path in module_files(modules_dir):
        name = re.sub(r"\.(xz|zst|gz)$", "", os.path.basename(path))
        archive.file("modules/" + name, module_bytes(path), 0o644)
        names.append(name)
    archive.file("init", INIT.format(modules=" ".join(names), probe=probe).encode())
    initramfs = os.path.join(work, "initramfs.cpio")
    with open(initramfs, "wb") as f:
        f.write(archive.finish())
    return vmlinuz, initramfs, names


class Pty:
    """The host end of one QEMU pty chardev: raw, read continuously."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.buffer = bytearray()
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                time.sleep(0.01)  # no guest side yet, or unplugged: keep trying
                continue
            with self.lock:
                self.buffer += chunk

    def take(self):
        with self.lock:
            data = bytes(self.buffer)
            self.buffer.clear()
        return data

    def wait_for(self, wanted, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if wanted in self.buffer:
                    return
            time.sleep(0.01)
        with self.lock:
            raise Failure(f"host pty: waited {timeout} s for {wanted[:60]!r}..., got {bytes(self.buffer[-200:])!r}")

    def send(self, data):
        os.write(self.fd, data)


class Guest:
    def __init__(self, vmlinuz, initramfs, work):
        self.monitor_path = os.path.join(work, "monitor.sock")
        if os.path.exists(self.monitor_path):
            os.unlink(self.monitor_path)
        self.log = open(os.path.join(work, "console.log"), "w")
        command = ["qemu-system-x86_64", "-accel", "tcg", "-m", "256", "-nic", "none", "-display", "none",
                   "-no-reboot", "-S", "-kernel", vmlinuz, "-initrd", initramfs,
                   "-append", "console=ttyS0 quiet loglevel=1 panic=-1",
                   "-serial", "stdio", "-chardev", "pty,id=c1", "-serial", "chardev:c1",
                   "-device", "qemu-xhci", "-chardev", "pty,id=u1", "-device", "usb-serial,chardev=u1,id=usbser",
                   "-monitor", f"unix:{self.monitor_path},server=on,wait=off",
                   "-trace", "usb_serial_set_data", "-trace", "usb_serial_set_baud",
                   "-trace", "usb_serial_unsupported_data_bits", "-trace", "serial_update_parameters", "-D", os.path.join(work, "qemu-trace.log")]
        try:
            self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.STDOUT)
        except FileNotFoundError:
            raise Failure("qemu-system-x86_64 not found (Debian package qemu-system-x86)")
        self.answers = queue.Queue()
        threading.Thread(target=self._console, daemon=True).start()
        self.monitor = self._connect_monitor()

    def _console(self):
        for raw in self.process.stdout:
            line = raw.decode(errors="replace").rstrip("\r\n")
            self.log.write(line + "\n")
            self.log.flush()
            if line.startswith("@ "):
                self.answers.put(line[2:])
        self.answers.put(None)

    def _connect_monitor(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"qemu ended at once (code {self.process.returncode}); see console.log")
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(self.monitor_path)
                s.settimeout(20)
                self.monitor_buffer = b""
                self._monitor_until_prompt(s)
                return s
            except (FileNotFoundError, ConnectionRefusedError):
                time.sleep(0.05)
        raise Failure("qemu's monitor did not come up within 20 s")

    def _monitor_until_prompt(self, s):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = s.recv(4096)
            if not chunk:
                raise Failure("qemu's monitor closed")
            data += chunk
        return data.decode(errors="replace")

    def monitor_command(self, command):
        self.monitor.sendall(command.encode() + b"\n")
        return self._monitor_until_prompt(self.monitor)

    def plug(self, command, timeout=10):
        """device_add or device_del, repeated while QEMU is still busy with the last one."""
        deadline = time.monotonic() + timeout
        while True:
            answer = self.monitor_command(command)
            # The monitor echoes the command (with line-editing escapes) before its answer.
            lines = [l for l in re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", answer).replace("\r", "").split("\n")
                     if l.strip() and not l.startswith("(qemu)") and command not in l]
            if not lines:
                return
            if time.monotonic() > deadline:
                raise Failure(f"qemu: {command}: {' '.join(lines)}")
            time.sleep(0.1)

    def ptys(self):
        info = self.monitor_command("info chardev")
        found = dict(re.findall(r"(\w+): filename=pty:(/dev/pts/\d+)", info))
        if "c1" not in found or "u1" not in found:
            raise Failure(f"info chardev shows no ptys for c1 and u1:\n{info}")
        return found["c1"], found["u1"]

    def answer(self, timeout):
        try:
            line = self.answers.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"the guest did not answer within {timeout} s; see console.log")
        if line is None:
            raise Failure("the guest ended; see console.log")
        return line

    def run(self, command, timeout=30):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()
        return self.answer(timeout)

    def stop(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=10)
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def expected_code(driver, baud, data, parity, stop):
    """What the library answers on the real driver, as measured (README's table)."""
    if stop == 1 and data != 5 or stop == 2 and data == 5:
        return 5  # refused by the library before the device is touched
    if driver == "ftdi_sio" and data in (5, 6):
        return 5  # ftdi_sio would program 8 data bits while reading back what was asked
    if driver == "8250" and baud > 115200:
        return 5  # the 16550 goes no faster; the driver keeps the old rate and the read-back sees it
    return 0


def settings():
    for baud in BAUDS:
        for data in range(5, 9):
            for parity in range(3):
                for stop in range(3):
                    yield baud, data, parity, stop


class Test:
    def __init__(self, guest, serial, usb, trace):
        self.guest, self.serial, self.usb, self.trace = guest, serial, usb, trace
        self.failures = []
        self.report = []

    def check(self, what, got, wanted):
        ok = got == wanted
        self.report.append(f"{'ok  ' if ok else 'FAIL'} {what}: {got}" + ("" if ok else f" (wanted {wanted})"))
        if not ok:
            self.failures.append(what)

    def map(self):
        line = self.guest.run("map")
        return dict(re.findall(r"(COM\d)=(\S+)", line)), line

    def lines_both_ways(self, name, port, pty):
        self.check(f"{name}: open", self.guest.run(f"open {port} 115200 8 0 0"), "= 0")
        pty.send(b"".join(b"h%d\r" % i for i in range(200)))
        self.check(f"{name}: 200 lines adapter to library, whole and in order",
                   self.guest.run(f"recv {port} 200 h 10000"), "= ok")
        pty.take()
        self.check(f"{name}: 200 lines library to adapter queued", self.guest.run(f"send {port} 200 g"), "= 0")
        wanted = b"\r" + b"".join(b"g%d\r" % i for i in range(200))  # the open's CR first
        try:
            pty.wait_for(b"g199\r", 10)
            got = pty.take()
        except Failure as e:
            got = str(e).encode()
        self.check(f"{name}: library to adapter, whole and in order (the open's CR first)", got == wanted, True)
        self.check(f"{name}: close", self.guest.run(f"close {port}"), "= 0")

    def matrix(self, name, driver, port):
        line = self.guest.run(f"matrix {port}", timeout=120)
        codes = line.split()[-1]
        table = {}
        for (baud, data, parity, stop), code in zip(settings(), codes):
            table[(baud, data, parity, stop)] = int(code) if code.isdigit() else code
        wrong = [f"{b} {d}{PARITY_NAMES[p]}{STOP_NAMES[s]}: {c}" for (b, d, p, s), c in table.items()
                 if c != expected_code(driver, b, d, p, s)]
        self.check(f"{name}: every setting (288) answers as the driver does", wrong, [])
        refused = sorted({(b, d, s) for (b, d, p, s), c in table.items() if c != 0})
        self.report.append(f"     {name}: {sum(1 for c in table.values() if c == 0)} of 288 open; refused: " +
                           summarize(table))

    def unplug_and_replug(self):
        g = self.guest
        self.check("unplug: open COM1 (FTDI)", g.run("open 1 115200 8 0 0"), "= 0")
        self.usb.send(b"".join(b"u%d\r" % i for i in range(5)))
        self.check("unplug: 5 lines held before the unplug", g.run("hold 1 5 5000"), "= ok")
        g.plug("device_del usbser")
        drained = g.run("drain 1 5000")
        self.report.append(f"     unplugged while open: {drained}")
        self.check("unplug: the 5 lines delivered, then code 8", " ".join(drained.split()[:4]), "drained 5 code 8")
        self.check("unplug: write answers 8", g.run("write 1 x"), "= 8")
        ports, line = self.map()
        self.report.append(f"     mapping unplugged, still open: {line}")
        self.check("unplug: close", g.run("close 1"), "= 0")
        ports, line = self.map()
        self.report.append(f"     mapping unplugged, closed: {line}")
        self.check("unplug: COM1 is no USB adapter any more", ports.get("COM1", "").startswith("/dev/ttyUSB"), False)
        g.plug("device_add usb-serial,chardev=u1,id=usbser")
        ports, line = self.wait_for_com1("/dev/ttyUSB")
        self.report.append(f"     mapping after the replug: {line}")
        self.check("replug after Close COM: COM1 is the adapter again", ports.get("COM1", "")[:11], "/dev/ttyUSB")
        if not ports.get("COM1", "").startswith("/dev/ttyUSB"):
            raise Failure("the replugged adapter did not come back; stopping before COM1 reaches the guest's console")
        self.lines_both_ways("replugged FTDI as COM1", 1, self.usb)

        # Unplugged and replugged while still open: the kernel names it anew; after Close COM it is COM1.
        self.check("replug while open: open COM1", g.run("open 1 115200 8 0 0"), "= 0")
        g.plug("device_del usbser")
        self.check("replug while open: hang-up seen", g.run("drain 1 5000").split()[:4], ["drained", "0", "code", "8"])
        g.plug("device_add usb-serial,chardev=u1,id=usbser")
        ports, line = self.wait_for_com1("/dev/ttyUSB")
        self.report.append(f"     mapping after a replug while open: {line}")
        self.check("replug while open: close", g.run("close 1"), "= 0")
        ports, line = self.map()
        self.report.append(f"     mapping after that Close COM: {line}")
        self.check("replug while open, then Close COM: COM1 is the adapter", ports.get("COM1", "")[:11], "/dev/ttyUSB")
        if ports.get("COM1", "").startswith("/dev/ttyUSB"):  # never the guest's console
            self.lines_both_ways(f"FTDI as {ports['COM1']} on COM1", 1, self.usb)

    def wait_for_com1(self, prefix, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            ports, line = self.map()
            if ports.get("COM1", "").startswith(prefix) or time.monotonic() > deadline:
                return ports, line
            time.sleep(0.2)

    def timed(self, name, step):
        started = time.monotonic()
        step()
        self.report.append(f"     ({name}: {time.monotonic() - started:.1f} s)")

    def run(self):
        self.timed("mapping and lines both ways", self.mapping_and_lines)
        self.timed("both setting tables", self.setting_tables)
        self.timed("unplug and replug", self.unplug_and_replug)

    def traced(self, step):
        """The device's programming (QEMU's trace) while `step` runs."""
        with open(self.trace) as f:
            before = len(f.readlines())
        step()
        with open(self.trace) as f:
            return [l.strip() for l in f.readlines()[before:]]

    def setting_tables(self):
        programmed = [l.split(" ", 3)[-1] for l in self.traced(lambda: self.matrix("ftdi_sio", "ftdi_sio", 1))
                      if l.startswith("usb_serial")]
        # What the emulated FT232 was programmed with (QEMU's trace), against what was asked.
        self.check("ftdi_sio: the chip is never programmed otherwise than asked (no 'falling back')",
                   [l for l in programmed if "unsupported" in l], [])
        data = sorted({l for l in programmed if l.startswith("parity")})
        self.check("ftdi_sio: the chip got every parity with 7 and 8 data bits and 1 and 2 stop bits", len(data), 12)
        rates = sorted({int(l.split()[-1]) for l in programmed if l.startswith("baud rate")})
        self.report.append(f"     ftdi_sio: the chip's rates for the eight asked: {rates}")

        uart = [dict(re.findall(r"(\w+)=(\S+)", l)) for l in self.traced(lambda: self.matrix("8250", "8250", 2))
                if l.startswith("serial_update_parameters")]
        self.check("8250: the 16550 got every parity, 5 to 8 data bits, 1 and 1.5/2 stop bits",
                   len({(u["parity"], u["data"], u["stop"]) for u in uart}), 24)
        self.check("8250: the 16550 never ran faster than 115200", max(int(u["baudrate"]) for u in uart), 115200)
        # Which setting the library names for a refusal, by what the driver read back.
        for name, port, setting, wanted in [("8250", 2, "921600 8 0 0", "= 1"), ("ftdi_sio", 1, "115200 6 0 0", "= 2")]:
            self.guest.run(f"open {port} {setting}")
            self.check(f"{name}: {setting} refused as setting {wanted[2:]} (1 baud, 2 data bits)",
                       self.guest.run(f"refused {port}"), wanted)

    def mapping_and_lines(self):
        g = self.guest
        ports, line = self.wait_for_com1("/dev/ttyUSB")
        self.report.append(f"     mapping at start: {line}")
        self.check("mapping: COM1 is the FTDI adapter", ports.get("COM1"), "/dev/ttyUSB0")
        self.check("mapping: then the guest's UARTs, no phantom ttyS2/ttyS3",
                   [ports.get(p) for p in ("COM2", "COM3", "COM4")], ["/dev/ttyS0", "/dev/ttyS1", "-"])
        g.run("env 1 /dev/ttyS1")
        self.check("mapping: UART_COM1 overrides", self.map()[0].get("COM1"), "/dev/ttyS1")
        g.run("unenv 1")
        g.run("env 3 /dev/ttyUSB7")
        self.check("mapping: a set UART_COM3 with no device answers 2, no fallback", g.run("open 3 115200 8 0 0"),
                   "= 2")
        g.run("unenv 3")
        g.run("env 2 /dev/ttyS1")  # never the guest's console, ttyS0
        self.lines_both_ways("ftdi_sio", 1, self.usb)
        self.lines_both_ways("8250", 2, self.serial)


def summarize(table):
    """The refused settings in a few words."""
    refused = [k for k, c in table.items() if c != 0]
    groups = {}
    for baud, data, parity, stop in refused:
        groups.setdefault((data, stop), set()).add(baud)
    parts = []
    for (data, stop), bauds in sorted(groups.items()):
        which = "all rates" if len(bauds) == len(BAUDS) else ",".join(str(b) for b in sorted(bauds))
        parts.append(f"{data} data/{STOP_NAMES[stop]} stop at {which}")
    return "; ".join(parts) or "none"


def main():
    libuart, probe, work = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    guest = None
    try:
        vmlinuz, initramfs, modules = build_initramfs(libuart, probe, work)
        print(f"guest: {vmlinuz}, modules {' '.join(modules)}, initramfs {os.path.getsize(initramfs)} bytes")
        guest = Guest(vmlinuz, initramfs, work)
        serial_path, usb_path = guest.ptys()
        test = Test(guest, Pty(serial_path), Pty(usb_path), os.path.join(work, "qemu-trace.log"))
        guest.monitor_command("cont")
        if guest.answer(90) != "ready":
            raise Failure("the probe did not start; see console.log")
        print(f"guest ready after {time.monotonic() - started:.1f} s")
        try:
            test.run()
        finally:
            print("\n".join(test.report))
        if test.failures:
            raise Failure(f"{len(test.failures)} checks failed: {', '.join(test.failures)}")
    except (Failure, OSError, subprocess.CalledProcessError) as e:
        print(f"FAILED: {e}\n(console: {os.path.join(work, 'console.log')})")
        return 1
    finally:
        if guest:
            guest.stop()
        print(f"run time {time.monotonic() - started:.1f} s")
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
