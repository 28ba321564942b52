#pragma once

#include <string>
#include <vector>

namespace adapter {

// Where /sys and /dev are looked up: "" (the machine's own), or the directory
// named by UART_DEVICE_ROOT. That variable is a test hook: tests point it at a
// tree of their own so that no test ever reaches this machine's serial ports.
std::string DeviceRoot();

// The serial devices present now, as paths under DeviceRoot()'s /dev, in the
// order COM1, COM2, ... take them. Found through sysfs (/sys/class/tty/*):
//   1. USB serial adapters: ttyACM* and ttyUSB* whose device sits on USB
//      (subsystem usb or usb-serial), ordered by their /dev/serial/by-id name
//      where udev made one, the others after them by kernel name, numerically;
//   2. the machine's own UARTs: a serial-core port (ttyS*, ttyAMA*, ...) with
//      a driver and a known UART type; phantom ttyS* ports (type 0, no UART
//      behind them) are left out. By kernel name, numerically.
std::vector<std::string> FindSerialDevices();

// The name of the kernel driver behind the open terminal `fd` (for example
// "ftdi_sio"), read from sysfs; empty when sysfs does not tell.
std::string DriverOf(int fd);

}  // namespace adapter
