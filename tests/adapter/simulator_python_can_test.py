"""A standard slcan host (python-can's slcan interface) on the simulated adapter in
slcan mode: python-can opens the channel itself (C, S6, O), receives the generated
frames of all four kinds, gets every frame it sends (all four kinds, DLC 0, 1 and 8)
echoed back exactly, and reads the adapter's version and serial number.

Usage: python3 simulator_python_can_test.py path/to/can-adapter-simulator [simulator options...]
(extra options such as --slcan-acks shape how the adapter answers).
"""
import signal
import subprocess
import sys
import tempfile

import can

GENERATED = 8
MIX = "tTeE"
DATA = [0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xFE]
SENT = [
    can.Message(arbitration_id=frame_id, is_extended_id=extended, is_remote_frame=remote, dlc=dlc,
                data=[] if remote else DATA[:dlc])
    for extended, frame_id in ((False, 0x7A5), (True, 0x1ABCDEF5))
    for remote in (False, True)
    for dlc in (0, 1, 8)
]
# What python-can sends when it opens the bus with a bit rate of 500 kbit/s.
OPENING = ["C", "S6", "O"]


def generated(sequence):
    """The frame the simulator's generator numbers `sequence`."""
    letter = MIX[sequence % len(MIX)]
    extended, remote = letter in "eE", letter in "TE"
    data = [] if remote else list(sequence.to_bytes(4, "big") + (~sequence & 0xFFFFFFFF).to_bytes(4, "big"))
    frame_id = sequence & (0x1FFFFFFF if extended else 0x7FF)
    return frame_id, extended, remote, 8, data


def fields(message):
    return (message.arbitration_id, message.is_extended_id, message.is_remote_frame, message.dlc,
            list(message.data))


def check(bus, failures):
    for sequence in range(GENERATED):
        message = bus.recv(timeout=5)
        if message is None:
            failures.append(f"generated frame {sequence} did not come")
            return
        if fields(message) != generated(sequence):
            failures.append(f"generated frame {sequence}: {fields(message)}, not {generated(sequence)}")
    for sent in SENT:
        bus.send(sent)
        echo = bus.recv(timeout=5)
        if echo is None or fields(echo) != fields(sent):
            failures.append(f"sent {fields(sent)}, echoed {fields(echo) if echo else None}")
    # Once no frame is on its way: python-can's queries drop the lines they do not ask for.
    if bus.get_version(timeout=5) != (10, 13):
        failures.append("python-can did not read the version 10, 13")
    if bus.get_serial_number(timeout=5) != "SIM1":
        failures.append("python-can did not read the serial number SIM1")


def main():
    record = tempfile.NamedTemporaryFile(mode="r", suffix=".record")
    simulator = subprocess.Popen(
        [sys.argv[1], "--slcan", "--echo", "--generate", "--count", str(GENERATED), "--mix", MIX,
         "--record", record.name] + sys.argv[2:],
        stdout=subprocess.PIPE, text=True)
    failures = []
    try:
        slave = simulator.stdout.readline().strip()
        bus = can.Bus(interface="slcan", channel=slave, bitrate=500000, sleep_after_open=0)
        try:
            check(bus, failures)
        finally:
            bus.shutdown()
        simulator.send_signal(signal.SIGTERM)
        if simulator.wait(timeout=10) != 0:
            failures.append(f"the simulator exited with {simulator.returncode}")
        received = record.read().split("\n")
        if received[:len(OPENING)] != OPENING:
            failures.append(f"python-can's opening was {received[:len(OPENING)]}, not {OPENING}")
    finally:
        if simulator.poll() is None:
            simulator.kill()
            simulator.wait()
    for failure in failures:
        print(failure)
    print("ok" if not failures else "FAILED")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
