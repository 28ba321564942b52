/*
 * Turns the tty class in sysfs into an ordered list of device paths, and an open descriptor back
 * into the name of its driver. FindSerialDevices maps kernel names to by-id names first, then puts
 * each tty with a backing device into a USB or a UART group, sorts each group by its own rule and
 * lists the USB group first. Lookups take error codes, so a missing directory or link reads as
 * nothing found.
 */
#include "adapter/posix/serial_search.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

namespace adapter {
namespace {

namespace fs = std::filesystem;

constexpr int kUnknownUartType = 0;  // PORT_UNKNOWN: a serial-core port with no UART behind it

struct Found {
  std::string name;   // kernel name, e.g. ttyUSB0
  std::string byId;   // its /dev/serial/by-id name, or empty
};

// Orders kernel names by their letters, then by their number: ttyS2 before ttyS10.
bool KernelNameBefore(const std::string& a, const std::string& b) {
  // Numbers compare by length, then as text: ttyS2 splits into ("ttyS", 1, "2") and ttyS10 into
  // ("ttyS", 2, "10"), so 2 comes first and no conversion can overflow.
  const auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::string number = name.substr(digits);
    return std::make_tuple(name.substr(0, digits), number.size(), number);
  };
  return split(a) < split(b);
}

std::string LastPart(const fs::path& link) {
  std::error_code error;
  // Reads the link's own text without resolving it: a link to ../../ttyUSB0 gives ttyUSB0 even if
  // that node does not exist.
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

bool OnUsb(const fs::path& tty) {
  const std::string subsystem = LastPart(tty / "device" / "subsystem");
  return subsystem == "usb" || subsystem == "usb-serial";
}

// A serial-core port whose driver found a UART: its `type` is known (not 0).
bool HasUart(const fs::path& tty) {
  std::error_code error;
  if (!fs::exists(tty / "device" / "driver", error)) return false;
  std::ifstream typeFile(tty / "type");
  int type = kUnknownUartType;
  // A missing or non-numeric `type` fails the extraction and counts as no UART.
  return static_cast<bool>(typeFile >> type) && type != kUnknownUartType;
}

// Kernel name -> /dev/serial/by-id name, for the links udev made.
std::map<std::string, std::string> ByIdNames(const fs::path& byIdDirectory) {
  std::map<std::string, std::string> names;
  std::error_code error;
  for (const fs::directory_entry& link : fs::directory_iterator(byIdDirectory, error)) {
    const std::string target = LastPart(link.path());
    if (!target.empty()) names.emplace(target, link.path().filename().string());
  }
  return names;
}

bool UsbBefore(const Found& a, const Found& b) {
  if (a.byId.empty() != b.byId.empty()) return !a.byId.empty();
  // Equal by-id names fall through to the kernel name, which keeps the order strict, as std::sort
  // requires.
  if (!a.byId.empty() && a.byId != b.byId) return a.byId < b.byId;
  return KernelNameBefore(a.name, b.name);
}

}  // namespace

std::string DeviceRoot() {
  const char* root = std::getenv("UART_DEVICE_ROOT");
  // A std::string must not be built from a null pointer, so an unset variable becomes "".
  return root != nullptr ? root : "";
}

std::vector<std::string> FindSerialDevices() {
  const std::string root = DeviceRoot();
  const std::map<std::string, std::string> byId = ByIdNames(root + "/dev/serial/by-id");
  std::vector<Found> usb;
  std::vector<Found> uarts;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root + "/sys/class/tty", error)) {
    const fs::path tty = entry.path();
    const std::string name = tty.filename().string();
    std::error_code missing;
    if (!fs::exists(tty / "device", missing)) continue;  // a virtual terminal, pty, console...
    const bool usbName = name.starts_with("ttyACM") || name.starts_with("ttyUSB");
    // A ttyACM or ttyUSB name that is not on USB joins neither group, because the UART branch
    // excludes these names.
    if (usbName && OnUsb(tty)) {
      const auto id = byId.find(name);
      usb.push_back({name, id != byId.end() ? id->second : ""});
    } else if (!usbName && HasUart(tty)) {
      uarts.push_back({name, ""});
    }
  }
  std::sort(usb.begin(), usb.end(), UsbBefore);
  std::sort(uarts.begin(), uarts.end(), [](const Found& a, const Found& b) { return KernelNameBefore(a.name, b.name); });
  std::vector<std::string> devices;
  for (const auto* group : {&usb, &uarts}) {
    for (const Found& found : *group) devices.push_back(root + "/dev/" + found.name);
  }
  return devices;
}

std::string DriverOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return "";
  // Sysfs indexes character devices by number: major 188, minor 0 is looked up as
  // /sys/dev/char/188:0.
  const std::string node = DeviceRoot() + "/sys/dev/char/" + std::to_string(major(status.st_rdev)) + ":" +
                           std::to_string(minor(status.st_rdev));
  return LastPart(fs::path(node) / "device" / "driver");
}

}  // namespace adapter
