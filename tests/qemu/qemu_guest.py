"""A small Linux guest under QEMU (TCG) for the serial library's tests: Debian's
own kernel and modules, an initramfs written here (busybox, programs with the
libraries ldd names), a 16550 (8250: the guest's /dev/ttyS1) and an emulated
FTDI adapter (ftdi_sio: /dev/ttyUSB0) each wired to a host pty, the guest's
console (/dev/ttyS0) on QEMU's stdin and stdout, and QEMU's monitor.

The guest answers on its console with lines starting "@ "; everything else it
prints goes only to console.log. Every wait is bounded."""
import glob
import lzma
import os
import queue
import re
import shutil
import socket
import stat
import subprocess
import threading
import time

# The FTDI adapter's modules, in load order (usb-common and usbcore may be built into the kernel).
FTDI_MODULES = ["usb-common", "usbcore", "xhci-hcd", "xhci-pci", "usbserial", "ftdi_sio"]
MAYBE_BUILT_IN = ("usb-common", "usbcore")


class Failure(Exception):
    pass


def kernel_and_modules():
    """The newest installed kernel with its modules directory."""
    for vmlinuz in sorted(glob.glob("/boot/vmlinuz-*"), reverse=True):
        version = vmlinuz[len("/boot/vmlinuz-"):]
        if os.path.isdir(f"/lib/modules/{version}"):
            return vmlinuz, f"/lib/modules/{version}"
    raise Failure("no kernel in /boot with modules in /lib/modules (Debian package linux-image-amd64)")


def module_name(path):
    return re.sub(r"\.ko(\.xz|\.zst|\.gz)?$", "", os.path.basename(path)).replace("_", "-")


def module_files(modules_dir, modules):
    """The files of `modules` and what they depend on, in load order, from modules.dep."""
    deps = {}
    with open(os.path.join(modules_dir, "modules.dep")) as f:
        for line in f:
            path, _, needed = line.partition(":")
            deps[path] = needed.split()
    by_name = {module_name(p): p for p in deps}
    order = []

    def add(path):
        for dep in deps.get(path, []):
            add(dep)
        if path not in order:
            order.append(path)

    for name in modules:
        path = by_name.get(name.replace("_", "-"))
        if path is None:
            if name in MAYBE_BUILT_IN:
                continue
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


def static_busybox():
    busybox = shutil.which("busybox") or "/bin/busybox"
    ldd = subprocess.run(["ldd", busybox], capture_output=True, text=True) if os.path.exists(busybox) else None
    if ldd is None or "not a dynamic" not in ldd.stdout + ldd.stderr:
        raise Failure(f"{busybox} is missing or not static (Debian package busybox-static)")
    return busybox


class Cpio:
    """A newc archive, written without privileges (device nodes need none)."""

    def __init__(self):
        self.data = bytearray()
        self.ino = 1
        self.dirs = set()
        self.names = set()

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
        self.names.add(name)
        self._entry(name, stat.S_IFREG | mode, body)

    def program(self, path, work):
        """A program (or library) at its own path, with the libraries ldd names, each once."""
        for lib in shared_libraries(path) + [path]:
            if lib.lstrip("/") not in self.names:
                self.file(lib.lstrip("/"), program_bytes(lib, work))

    def modules(self, modules_dir, modules):
        """`modules` and their dependencies, unpacked, under /modules; their file names in load order."""
        names = []
        for path in module_files(modules_dir, modules):
            name = re.sub(r"\.(xz|zst|gz)$", "", os.path.basename(path))
            self.file("modules/" + name, module_bytes(path), 0o644)
            names.append(name)
        return names

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


def insmod_lines(names, parameters=None):
    """Shell lines loading the modules in order; a failure is said on the console."""
    parameters = parameters or {}
    return "\n".join(f'/bin/busybox insmod /modules/{n} {parameters.get(n, "")} || echo "@ insmod {n} failed"'
                     for n in names)


# The start of every guest's /init: the file systems the tests read, then the modules.
INIT_START = """#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /tmp
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sys /sys
/bin/busybox mount -t devtmpfs dev /dev
/bin/busybox mount -t debugfs debugfs /sys/kernel/debug
/bin/busybox ln -s /bin/busybox /bin/sh
{insmods}
/bin/busybox stty -F /dev/ttyS0 -echo
"""


def write_initramfs(archive, init, work):
    archive.file("init", init.encode())
    initramfs = os.path.join(work, "initramfs.cpio")
    with open(initramfs, "wb") as f:
        f.write(archive.finish())
    return initramfs


class Guest:
    def __init__(self, vmlinuz, initramfs, work, trace_events=()):
        self.monitor_path = os.path.join(work, "monitor.sock")
        if os.path.exists(self.monitor_path):
            os.unlink(self.monitor_path)
        self.log = open(os.path.join(work, "console.log"), "w")
        command = ["qemu-system-x86_64", "-accel", "tcg", "-m", "256", "-nic", "none", "-display", "none",
                   "-no-reboot", "-S", "-kernel", vmlinuz, "-initrd", initramfs,
                   "-append", "console=ttyS0 quiet loglevel=1 panic=-1",
                   "-serial", "stdio", "-chardev", "pty,id=c1", "-serial", "chardev:c1",
                   "-device", "qemu-xhci", "-chardev", "pty,id=u1", "-device", "usb-serial,chardev=u1,id=usbser",
                   "-monitor", f"unix:{self.monitor_path},server=on,wait=off"]
        for event in trace_events:
            command += ["-trace", event]
        if trace_events:
            command += ["-D", os.path.join(work, "qemu-trace.log")]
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
                s.settimeout(60)  # a device_add under a loaded host can take a while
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
        """The host ptys of the 16550 (c1) and of the FTDI adapter (u1)."""
        info = self.monitor_command("info chardev")
        found = dict(re.findall(r"(\w+): filename=pty:(/dev/pts/\d+)", info))
        if "c1" not in found or "u1" not in found:
            raise Failure(f"info chardev shows no ptys for c1 and u1:\n{info}")
        return found["c1"], found["u1"]

    def answer(self, timeout):
        try:
            line = self.answers.get(timeout=max(timeout, 0))
        except queue.Empty:
            raise Failure(f"the guest did not answer within {timeout:.1f} s; see console.log")
        if line is None:
            raise Failure("the guest ended; see console.log")
        return line

    def send(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()

    def run(self, command, timeout=30):
        self.send(command)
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


class Checklist:
    """Checks that do not stop the test: each is reported, the failed ones named at the end."""

    def __init__(self):
        self.failures = []
        self.report = []

    def check(self, what, got, wanted):
        ok = got == wanted
        self.report.append(f"{'ok  ' if ok else 'FAIL'} {what}: {got}" + ("" if ok else f" (wanted {wanted})"))
        if not ok:
            self.failures.append(what)
        return ok

    def note(self, text):
        self.report.append(f"     {text}")


def run_guest_test(work, build_image, start, trace_events=()):
    """Builds the guest (build_image() -> vmlinuz, initramfs, what to print of it), boots it paused
    and makes the test (start(guest) -> a Checklist with a run()), lets it go, waits for its
    "@ ready" and runs the test. The exit status: 0 when every check passed."""
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    guest = None
    try:
        vmlinuz, initramfs, described = build_image()
        print(f"guest: {vmlinuz}, {described}, initramfs {os.path.getsize(initramfs)} bytes")
        guest = Guest(vmlinuz, initramfs, work, trace_events)
        test = start(guest)
        guest.monitor_command("cont")
        if guest.answer(90) != "ready":
            raise Failure("the guest did not start; see console.log")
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
