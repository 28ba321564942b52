#!/usr/bin/env python3
"""The serial library on real kernel drivers: a small Linux guest under QEMU
(TCG) with an emulated FTDI adapter (ftdi_sio: /dev/ttyUSB0) and a 16550
(8250: /dev/ttyS1), each wired to a host pty on which this test plays the
adapter, and a CDC-ACM adapter made inside the guest (cdc_acm: /dev/ttyACM0,
on dummy_hcd's virtual bus, whose device side is the serial gadget g_serial:
/dev/ttyGS0, where the probe plays the adapter). The guest runs
uart_guest_probe, driven command by command over its console; QEMU's monitor
finds the ptys and unplugs and replugs the FTDI adapter; removing and loading
g_serial unplugs and replugs the CDC-ACM one.

Usage: real_drivers_test.py LIBUART PROBE WORKDIR
Every wait is bounded; a failure says what was expected and what came."""
import os
import re
import sys
import threading
import time
import tty

from qemu_guest import (FTDI_MODULES, INIT_START, Checklist, Cpio, Failure, insmod_lines, kernel_and_modules,
                        run_guest_test, static_busybox, write_initramfs)

BAUDS = [9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600]
# In load order (g_serial asks for usb_f_acm by name: modules.dep does not know it).
MODULES = FTDI_MODULES + ["cdc-acm", "usbmon", "dummy_hcd", "u_serial", "usb_f_acm", "g_serial"]
# Loaded by the test itself: the CDC-ACM adapter is plugged in later.
PLUGGED_LATER = "g_serial.ko"
# A full-speed bus, as most USB CAN adapters are: 64-byte bulk packets.
MODULE_PARAMETERS = {"dummy_hcd.ko": "is_high_speed=0"}
INSMOD_G_SERIAL = "sh /bin/busybox insmod /modules/g_serial.ko"
RMMOD_G_SERIAL = "sh /bin/busybox rmmod g_serial"
STOP_NAMES = {0: "1", 1: "1.5", 2: "2"}
PARITY_NAMES = {0: "N", 1: "O", 2: "E"}
# What QEMU traces of the emulated devices' programming.
TRACE_EVENTS = ["usb_serial_set_data", "usb_serial_set_baud", "usb_serial_unsupported_data_bits",
                "serial_update_parameters"]


INIT = INIT_START + """cd /
{probe} < /dev/ttyS0 > /dev/ttyS0 2>&1
/bin/busybox poweroff -f
"""


def build_initramfs(libuart, probe, work):
    vmlinuz, modules_dir = kernel_and_modules()
    archive = Cpio()
    with open(static_busybox(), "rb") as f:
        archive.file("bin/busybox", f.read())
    archive.program(libuart, work)
    archive.program(probe, work)
    names = archive.modules(modules_dir, MODULES)
    insmods = insmod_lines([n for n in names if n != PLUGGED_LATER], MODULE_PARAMETERS)
    return vmlinuz, write_initramfs(archive, INIT.format(insmods=insmods, probe=probe), work), names


class Pty:
    """The host end of one QEMU pty chardev: raw, read continuously unless stalled."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.buffer = bytearray()
        self.lock = threading.Lock()
        self.reading = threading.Event()
        self.reading.set()
        threading.Thread(target=self._read, daemon=True).start()

    def stall(self, stalled):
        """Stops or resumes reading, as an adapter that stops taking bytes."""
        if stalled:
            self.reading.clear()
        else:
            self.reading.set()

    def _read(self):
        while True:
            self.reading.wait()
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


def expected_code(driver, baud, data, parity, stop):
    """What the library answers on the real driver, as measured (docs/real-drivers.md's table)."""
    if stop == 1 and data != 5 or stop == 2 and data == 5:
        return 5  # refused by the library before the device is touched
    if driver == "ftdi_sio" and data in (5, 6):
        return 5  # ftdi_sio would program 8 data bits while reading back what was asked
    if driver == "8250" and baud > 115200:
        return 5  # the 16550 goes no faster; the driver keeps the old rate and the read-back sees it
    if driver == "cdc_acm" and stop == 1:
        return 5  # cdc_acm would send 2 stop bits in the line coding
    return 0


def line_coding(baud, data, parity, stop):
    """The SET_LINE_CODING that cdc_acm sends for a setting it takes, as UsbMonitor writes it."""
    return f"{baud}-{0 if stop == 0 else 2}-{parity}-{data}"


def settings():
    for baud in BAUDS:
        for data in range(5, 9):
            for parity in range(3):
                for stop in range(3):
                    yield baud, data, parity, stop


class Test(Checklist):
    def __init__(self, guest, serial, usb, trace, probe):
        super().__init__()
        self.guest, self.serial, self.usb, self.trace, self.probe = guest, serial, usb, trace, probe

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
        line = self.guest.run(f"matrix {port}", timeout=240)
        codes, codings = line.split()[1], line.split()[2].split(",")
        table = {}
        for (baud, data, parity, stop), code in zip(settings(), codes):
            table[(baud, data, parity, stop)] = int(code) if code.isdigit() else code
        if driver == "cdc_acm":  # what the adapter was sent, from the bus
            wrong = [f"{b} {d}{PARITY_NAMES[p]}{STOP_NAMES[s]}: {c}" for (b, d, p, s), c in zip(settings(), codings)
                     if c != (line_coding(b, d, p, s) if table[(b, d, p, s)] == 0 else "-")]
            self.check(f"{name}: each setting opened sent its line coding, each refused none", wrong, [])
        wrong = [f"{b} {d}{PARITY_NAMES[p]}{STOP_NAMES[s]}: {c}" for (b, d, p, s), c in table.items()
                 if c != expected_code(driver, b, d, p, s)]
        self.check(f"{name}: every setting (288) answers as the driver does", wrong, [])
        refused = sorted({(b, d, s) for (b, d, p, s), c in table.items() if c != 0})
        self.report.append(f"     {name}: {sum(1 for c in table.values() if c == 0)} of 288 open; refused: " +
                           summarize(table))

    def unplug_while_open(self, name, send_five_lines, unplug):
        """COM1 unplugged while open with 5 lines held: they are delivered, then 8."""
        g = self.guest
        self.check(f"{name}: open COM1", g.run("open 1 115200 8 0 0"), "= 0")
        send_five_lines()
        self.check(f"{name}: 5 lines held before the unplug", g.run("hold 1 5 5000"), "= ok")
        unplug()
        drained = g.run("drain 1 5000")
        self.report.append(f"     {name}, while open: {drained}")
        self.check(f"{name}: the 5 lines delivered, then code 8", " ".join(drained.split()[:4]), "drained 5 code 8")
        self.check(f"{name}: write answers 8", g.run("write 1 x"), "= 8")

    def unplug_and_replug(self):
        g = self.guest
        self.unplug_while_open("unplug FTDI", lambda: self.usb.send(b"".join(b"u%d\r" % i for i in range(5))),
                               lambda: g.plug("device_del usbser"))
        ports, line = self.wait_for_com1_without("/dev/ttyUSB")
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
        before = ports["COM1"]
        self.check("replug while open: open COM1", g.run("open 1 115200 8 0 0"), "= 0")
        g.plug("device_del usbser")
        self.check("replug while open: hang-up seen", g.run("drain 1 5000").split()[:4], ["drained", "0", "code", "8"])
        g.plug("device_add usb-serial,chardev=u1,id=usbser")
        ports, line = self.wait_for_com1("/dev/ttyUSB", other_than=before)
        self.report.append(f"     mapping after a replug while open: {line}")
        self.check("replug while open: close", g.run("close 1"), "= 0")
        ports, line = self.map()
        self.report.append(f"     mapping after that Close COM: {line}")
        self.check("replug while open, then Close COM: COM1 is the adapter", ports.get("COM1", "")[:11], "/dev/ttyUSB")
        if ports.get("COM1", "").startswith("/dev/ttyUSB"):  # never the guest's console
            self.lines_both_ways(f"FTDI as {ports['COM1']} on COM1", 1, self.usb)

    def wait_for_map(self, settled, timeout=20):
        """The mapping once settled(ports) holds, or after the timeout: the library may answer what COMn
        stands for from a search up to a second old, so a plug or unplug shows a moment later."""
        deadline = time.monotonic() + timeout
        while True:
            ports, line = self.map()
            if settled(ports) or time.monotonic() > deadline:
                return ports, line
            time.sleep(0.2)

    def wait_for_com1(self, prefix, other_than=None):
        return self.wait_for_map(lambda p: p.get("COM1", "").startswith(prefix) and p.get("COM1") != other_than)

    def wait_for_com1_without(self, prefix):
        return self.wait_for_map(lambda p: not p.get("COM1", "").startswith(prefix))

    def timed(self, name, step):
        started = time.monotonic()
        step()
        self.report.append(f"     ({name}: {time.monotonic() - started:.1f} s)")

    def run(self):
        self.timed("mapping and lines both ways", self.mapping_and_lines)
        self.timed("both setting tables", self.setting_tables)
        self.timed("16550 close while the far end stalls", self.uart_stalled_close)
        self.timed("unplug and replug", self.unplug_and_replug)
        self.timed("CDC-ACM plugged beside the open FTDI adapter", self.acm_plugged_beside_open_ftdi)
        self.timed("CDC-ACM lines", self.acm_lines)
        self.timed("CDC-ACM setting table", self.acm_settings)
        self.timed("CDC-ACM close while the adapter stalls", self.acm_stalled_close)
        self.timed("CDC-ACM exit right after a stalled close", self.acm_exit_while_driver_holds_close)
        self.timed("CDC-ACM unplug and replug", self.acm_unplug_and_replug)
        self.timed("both adapters replugged, CDC-ACM first", self.replug_in_the_other_order)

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
        self.refused_as([("8250", 2, "921600 8 0 0", "= 1"), ("ftdi_sio", 1, "115200 6 0 0", "= 2")])

    def refused_as(self, cases):
        """Which setting the library names for a refusal, by what the driver read back or would misprogram."""
        for name, port, setting, wanted in cases:
            self.guest.run(f"open {port} {setting}")
            self.check(f"{name}: {setting} refused as setting {wanted[2:]} (1 baud, 2 data bits, 4 stop bits)",
                       self.guest.run(f"refused {port}"), wanted)

    def mapping_and_lines(self):
        g = self.guest
        ports, line = self.wait_for_com1("/dev/ttyUSB")
        self.report.append(f"     mapping at start: {line}")
        self.check("mapping: COM1 is the FTDI adapter", ports.get("COM1"), "/dev/ttyUSB0")
        self.check("mapping: then the guest's UART, not its console's (ttyS0), no phantom ttyS2/ttyS3",
                   [ports.get(p) for p in ("COM2", "COM3")], ["/dev/ttyS1", "-"])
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


    # The CDC-ACM adapter. COM1 is checked to be it before any open: with no USB adapter
    # plugged, COM1 would be another device.

    def acm_com1(self, what, other_than=None):
        ports, line = self.wait_for_com1("/dev/ttyACM", other_than)
        if not ports.get("COM1", "").startswith("/dev/ttyACM"):
            raise Failure(f"{what}: COM1 is no CDC-ACM adapter ({line}); stopping before COM1 opens another device")
        return ports, line

    def acm_plug(self, what, other_than=None):
        self.check(f"{what}: plugged (insmod g_serial)", self.guest.run(INSMOD_G_SERIAL), "= 0")
        return self.acm_com1(what, other_than)

    def acm_unplug(self, what):
        self.guest.run("gclose")  # g_serial waits for its tty to be closed before it goes
        self.check(f"{what}: unplugged (rmmod g_serial)", self.guest.run(RMMOD_G_SERIAL), "= 0")

    def acm_lines_both_ways(self, name, count, prefix, timeout_ms):
        g = self.guest
        g.run(f"gsend {count} {prefix}")
        self.check(f"{name}: {count} lines adapter to library, whole and in order",
                   g.run(f"recv 1 {count} {prefix} {timeout_ms}", timeout=timeout_ms / 1000 + 30), "= ok")
        upper = prefix.upper()
        self.check(f"{name}: {count} lines library to adapter queued", g.run(f"send 1 {count} {upper}", timeout=60),
                   "= 0")
        return g.run(f"gexpect {count} {upper} {timeout_ms}", timeout=timeout_ms / 1000 + 30)

    def acm_plugged_beside_open_ftdi(self):
        """Plugging a second adapter while the first is open does not change what the open port is."""
        g = self.guest
        g.run("unenv 2")
        ports, line = self.wait_for_com1("/dev/ttyUSB")
        self.report.append(f"     mapping, the FTDI adapter alone: {line}")
        ftdi = ports.get("COM1", "")
        if not ftdi.startswith("/dev/ttyUSB"):
            raise Failure(f"COM1 is no FTDI adapter ({line}); stopping before COM1 reaches the console")
        self.check("mixed: open COM1 (FTDI)", g.run("open 1 115200 8 0 0"), "= 0")
        ports, line = self.acm_plug("mixed: CDC-ACM plugged while COM1 is open")
        self.report.append(f"     mapping, CDC-ACM plugged while COM1 (FTDI) is open: {line}")
        self.check("mixed: the search now puts the CDC-ACM adapter first, the FTDI adapter second",
                   [ports.get("COM1"), ports.get("COM2")], ["/dev/ttyACM0", ftdi])
        self.usb.take()
        self.usb.send(b"f1\r")
        self.check("mixed: the open COM1 still receives from the FTDI adapter", g.run("recvline 1 5000"), "= line 2 f1")
        g.run("write 1 F1")
        try:
            self.usb.wait_for(b"F1\r", 5)
            wire = self.usb.take()
        except Failure as e:
            wire = str(e).encode()
        self.check("mixed: the open COM1 still sends to the FTDI adapter (the open's CR first)", wire, b"\rF1\r")
        self.check("mixed: close COM1", g.run("close 1"), "= 0")
        ports, line = self.map()
        self.report.append(f"     mapping after that Close COM: {line}")
        self.check("mixed: after Close COM, COM1 is the CDC-ACM adapter", ports.get("COM1"), "/dev/ttyACM0")

    def acm_lines(self):
        g = self.guest
        self.acm_com1("CDC-ACM lines")
        self.check("acm: the adapter side opens /dev/ttyGS0", g.run("gopen 10000"), "= 0")
        g.run("bus")
        self.check("acm: open", g.run("open 1 115200 8 0 0"), "= 0")
        opened = g.run("bus").split()[1:]
        self.report.append(f"     acm: the bus at open: {' '.join(opened)}")
        self.check("acm: open raises DTR and RTS and sends the line coding 115200 8N1",
                   ["C:3" in opened, "L:115200-0-0-8" in opened], [True, True])
        self.check("acm: 200 lines library to adapter, whole and in order (the open's CR first)",
                   self.acm_lines_both_ways("acm", 200, "h", 10000), "= ok cr")
        self.check("acm: a 5000-line burst library to adapter, whole and in order",
                   self.acm_lines_both_ways("acm burst", 5000, "b", 60000), "= ok")
        g.run("gpieces 50 t1 232 11 22")  # three USB packets, 50 ms apart, one line
        self.check("acm: a line sent in pieces arrives whole", g.run("recvline 1 5000"), "= line 9 t12321122")
        letters = "".join(chr(ord("A") + i % 26) for i in range(150))
        for length, kept in [(63, 63), (64, 64), (100, 100), (150, 100)]:
            g.run(f"gline {length}")
            self.check(f"acm: a {length}-character line (64-byte packets) arrives with its first {kept} characters",
                       g.run("recvline 1 5000"), f"= line {kept} {letters[:kept]}")
        g.run("gsend 1 after")
        self.check("acm: the line after a cut one arrives whole", g.run("recvline 1 5000"), "= line 6 after0")
        self.check("acm: close", g.run("close 1"), "= 0")
        closed = g.run("bus").split()[1:]
        self.report.append(f"     acm: the bus at close: {' '.join(closed)}")
        self.check("acm: close drops DTR and RTS", closed, ["C:0"])

    def acm_settings(self):
        ports, _ = self.acm_com1("CDC-ACM setting table")
        self.matrix("cdc_acm", "cdc_acm", 1)
        self.refused_as([("cdc_acm", 1, "115200 5 0 1", "= 4")])
        self.check("cdc_acm: asked outside the library for 5 data bits and 1.5 stop bits, it sends 2 (the refusal's reason)",
                   self.guest.run(f"cs5cstopb {ports['COM1']}"), "= 9600-2-0-5")

    def close_while_stalled(self, name, port, stall):
        """Close holds the caller no longer than its grace, whatever the driver does with unsent bytes."""
        g = self.guest
        self.check(f"{name} stalled: open", g.run(f"open {port} 115200 8 0 0"), "= 0")
        stall()
        taken = g.run(f"fill {port} " + "s" * 50)
        self.report.append(f"     {name} stalled: lines taken until the queue was full: {taken}")
        time.sleep(1)  # the writer hands the driver what it takes
        g.run("bus")
        closed = g.run(f"timedclose {port}", timeout=45)  # the kernel alone may take its 30 s closing wait
        self.report.append(f"     {name} stalled: close {closed}")
        took = int(closed.split()[3]) if closed.startswith("= 0 after") else None
        self.check(f"{name} stalled: close returns within 1 s (the kernel's closing wait is 30 s)",
                   took is not None and took < 1000, True)

    def reopen_once_resumed(self, name, port, resume):
        """Opens again once the far end reads again; the answer and how long that took."""
        resumed = time.monotonic()
        resume()
        code = ""
        while time.monotonic() - resumed < 40 and code != "= 0":
            code = self.guest.run(f"open {port} 115200 8 0 0")
        self.report.append(f"     {name} stalled: the far end read again; open answered {code} after "
                           f"{time.monotonic() - resumed:.1f} s")
        self.check(f"{name} stalled: once the far end reads again the device opens", code, "= 0")
        self.check(f"{name} stalled: close", self.guest.run(f"close {port}"), "= 0")

    def uart_stalled_close(self):
        """The 16550 whose far end stops reading: the emulated UART cannot send its next byte."""
        self.close_while_stalled("8250", 2, lambda: self.serial.stall(True))
        reopened = self.guest.run("open 2 115200 8 0 0")
        self.report.append(f"     8250 stalled: an open right after the close: {reopened}")
        self.check("8250 stalled: an open right after the close answers 0, or 14 (closing) while the driver holds it",
                   reopened in ("= 0", "= 14"), True)
        if reopened == "= 0":
            self.guest.run("close 2")
        self.reopen_once_resumed("8250", 2, lambda: self.serial.stall(False))
        self.serial.take()

    def acm_stalled_close(self):
        """A cdc_acm without flush_buffer (Linux 6.1) holds its last close up to its 30 s closing wait
        while the device does not read; one with it (later kernels) discards the unsent bytes."""
        g = self.guest
        self.acm_com1("CDC-ACM stalled close")
        self.close_while_stalled("acm", 1, lambda: g.run("gstall"))
        at_close = g.run("bus").split()[1:]
        holds = "C:0" not in at_close  # the driver drops DTR and RTS once it has let go
        self.report.append(f"     acm stalled: the bus by the time close returned: {' '.join(at_close)} "
                           f"({'the driver holds its close' if holds else 'the driver has let go'})")
        reopened = g.run("open 1 115200 8 0 0")
        self.report.append(f"     acm stalled: an open right after the close: {reopened}")
        self.check("acm stalled: an open right after the close answers 14 (closing) while the driver holds it, else 0",
                   reopened, "= 14" if holds else "= 0")
        if reopened == "= 0":
            g.run("close 1")
        self.reopen_once_resumed("acm", 1, lambda: g.run("gresume"))
        if holds:
            self.check("acm stalled: the driver let go (DTR and RTS dropped) only once the device read again",
                       "C:0" in g.run("bus").split(), True)
        g.run("gtake")

    def acm_exit_while_driver_holds_close(self):
        """A program that ends right after closing a stalled port (Exit) is not held by the driver either:
        a second probe in the guest plays both sides, closes and quits."""
        g = self.guest
        self.acm_com1("CDC-ACM exit after a stalled close")
        g.run("gclose")
        script = "\\n".join(["gopen 10000", "open 1 115200 8 0 0", "gstall", "fill 1 " + "s" * 50, "bus",
                              "timedclose 1", "bus", "quit"])
        started = time.monotonic()
        status = g.run(f"sh printf '{script}\\n' | {self.probe} > /tmp/second-probe.log", timeout=60)
        took = time.monotonic() - started
        self.report.append(f"     a program that closed the stalled port and quit ended after {took:.1f} s ({status}); "
                           f"it answered: {g.run('file /tmp/second-probe.log')}")
        self.check("exit after a stalled close: the program ends within 10 s (the kernel's closing wait is 30 s)",
                   [status, took < 10], ["= 0", True])
        self.check("exit after a stalled close: the device opens again", g.run("open 1 115200 8 0 0"), "= 0")
        self.check("exit after a stalled close: close", g.run("close 1"), "= 0")

    def acm_unplug_and_replug(self):
        g = self.guest
        self.acm_com1("CDC-ACM unplug")
        g.run("gopen 10000")
        self.unplug_while_open("unplug CDC-ACM", lambda: g.run("gsend 5 u"), lambda: self.acm_unplug("acm unplug"))
        self.check("acm unplug: close", g.run("close 1"), "= 0")
        self.report.append(f"     mapping, CDC-ACM unplugged: {self.wait_for_com1_without('/dev/ttyACM')[1]}")
        ports, line = self.acm_plug("acm replug after Close COM")
        self.report.append(f"     mapping after the replug: {line}")
        self.check("acm replug after Close COM: COM1 is the adapter again", ports.get("COM1"), "/dev/ttyACM0")
        g.run("gopen 10000")
        self.check("acm replugged: open", g.run("open 1 115200 8 0 0"), "= 0")
        self.check("acm replugged: 200 lines library to adapter, whole and in order",
                   self.acm_lines_both_ways("acm replugged", 200, "r", 10000), "= ok cr")
        self.check("acm replugged: close", g.run("close 1"), "= 0")

        self.check("acm replug while open: open COM1", g.run("open 1 115200 8 0 0"), "= 0")
        self.acm_unplug("acm replug while open")
        self.check("acm replug while open: hang-up seen", g.run("drain 1 5000").split()[:4], ["drained", "0", "code", "8"])
        ports, line = self.acm_plug("acm replug while open", other_than="/dev/ttyACM0")
        self.report.append(f"     mapping after a replug while open: {line}")
        self.check("acm replug while open: the kernel names it anew", ports.get("COM1"), "/dev/ttyACM1")
        self.check("acm replug while open: close", g.run("close 1"), "= 0")
        ports, line = self.acm_com1("acm replug while open, then Close COM")
        self.report.append(f"     mapping after that Close COM: {line}")
        g.run("gopen 10000")
        self.check("acm renamed: open", g.run("open 1 115200 8 0 0"), "= 0")
        self.check(f"acm as {ports['COM1']} on COM1: 200 lines library to adapter, whole and in order",
                   self.acm_lines_both_ways("acm renamed", 200, "n", 10000), "= ok cr")
        self.check("acm renamed: close", g.run("close 1"), "= 0")

    def replug_in_the_other_order(self):
        """The FTDI adapter came first, the CDC-ACM one second; now the other way round."""
        g = self.guest
        self.acm_unplug("other order: CDC-ACM")
        g.plug("device_del usbser")
        self.report.append(f"     mapping, both unplugged: {self.wait_for_com1_without(('/dev/ttyACM', '/dev/ttyUSB'))[1]}")
        self.acm_plug("other order: CDC-ACM first")
        g.plug("device_add usb-serial,chardev=u1,id=usbser")
        ports, line = self.wait_for_map(lambda p: p.get("COM2", "").startswith("/dev/ttyUSB"))
        self.report.append(f"     mapping, CDC-ACM plugged first, FTDI second: {line}")
        self.check("other order: COM1 is still the CDC-ACM adapter, COM2 the FTDI one",
                   [ports.get("COM1", "")[:11], ports.get("COM2", "")[:11]], ["/dev/ttyACM", "/dev/ttyUSB"])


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

    def build_image():
        vmlinuz, initramfs, modules = build_initramfs(libuart, probe, work)
        return vmlinuz, initramfs, f"modules {' '.join(modules)}"

    def start(guest):
        serial_path, usb_path = guest.ptys()
        return Test(guest, Pty(serial_path), Pty(usb_path), os.path.join(work, "qemu-trace.log"), probe)

    return run_guest_test(work, build_image, start, TRACE_EVENTS)


if __name__ == "__main__":
    sys.exit(main())
