#pragma once

// What sysfs tells about the machine's serial devices: which COMn stands for
// which device (the search, or UART_COM<n>), and which driver an open device has.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapter/posix/device_changes.h"

namespace adapter {

// Where /sys and /dev are looked up: "" (the machine's own), or the directory
// named by UART_DEVICE_ROOT. That variable is a test hook: tests point it at a
// tree of their own so that no test ever reaches this machine's serial ports.
std::string DeviceRoot();

// One serial device the search found.
struct FoundDevice {
  std::string path;      // under DeviceRoot()'s /dev, e.g. /dev/ttyUSB0
  std::string byIdName;  // its /dev/serial/by-id name, or empty where udev made none
  friend bool operator==(const FoundDevice&, const FoundDevice&) = default;
};

// The serial devices present now, in the order COM1, COM2, ... take them.
// Found through sysfs (/sys/class/tty/*):
//   1. USB serial adapters: ttyACM* and ttyUSB* whose device sits on USB
//      (subsystem usb or usb-serial), ordered by their /dev/serial/by-id name
//      where udev made one (the smallest, where it made several), the others
//      after them by kernel name, numerically;
//   2. the machine's own UARTs: a serial-core port (ttyS*, ttyAMA*, ...) with
//      a driver and a known UART type; phantom ttyS* ports (type 0, no UART
//      behind them) are left out. By kernel name, numerically.
// The port the kernel's console writes to (its `console` attribute, or
// /sys/class/tty/console/active) is left out: it belongs to the system.
std::vector<FoundDevice> FindSerialDevices();

// The last search, shared by queries until a tty comes or goes (COM1 to COM9
// asked in turn, or asked again and again, search once; after a plug or an
// unplug the next query searches anew). Any thread.
class SharedSearch {
 public:
  // The devices of the last search under the same DeviceRoot(), unless DeviceChanges
  // told of a change since; else of a new search.
  std::vector<FoundDevice> Devices();

 private:
  std::mutex mutex_;
  std::string searchedRoot_;  // DeviceRoot() of that search: another root is searched anew
  std::optional<DeviceChanges> changes_;  // under searchedRoot_
  std::vector<FoundDevice> devices_;
};

// The name of the kernel driver behind the open terminal `fd` (for example
// "ftdi_sio"), read from sysfs; empty when sysfs does not tell.
std::string DriverOf(int fd);

}  // namespace adapter
