#include "adapter/posix/sysfs_devices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "adapter/serial_device.h"
#include "adapter/uart.h"

namespace adapter {
namespace {

namespace fs = std::filesystem;

constexpr int kUnknownUartType = 0;  // PORT_UNKNOWN: a serial-core port with no UART behind it

// A tty the search keeps, before it is ordered.
struct SerialTty {
  std::string kernelName;  // e.g. ttyUSB0
  std::string byIdName;    // its /dev/serial/by-id name, or empty
};

// Orders kernel names by their letters, then by their number: ttyS2 before ttyS10.
bool KernelNameBefore(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::string number = name.substr(digits);
    return std::make_tuple(name.substr(0, digits), number.size(), number);
  };
  return split(a) < split(b);
}

// The last name of the path the symlink `link` points to; empty when it is no symlink.
std::string SymlinkTargetName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

bool OnUsb(const fs::path& tty) {
  const std::string subsystem = SymlinkTargetName(tty / "device" / "subsystem");
  return subsystem == "usb" || subsystem == "usb-serial";
}

// A serial-core port whose driver found a UART: its `type` is known (not 0).
bool HasUart(const fs::path& tty) {
  std::error_code error;
  if (!fs::exists(tty / "device" / "driver", error)) return false;
  std::ifstream typeFile(tty / "type");
  int type = kUnknownUartType;
  return static_cast<bool>(typeFile >> type) && type != kUnknownUartType;
}

// The ttys the kernel's console writes to, as /sys/class/tty/console/active lists them.
std::set<std::string> ActiveConsoles(const fs::path& classTty) {
  std::ifstream active(classTty / "console" / "active");
  return {std::istream_iterator<std::string>(active), std::istream_iterator<std::string>()};
}

// A serial-core port says Y in its `console` attribute while the kernel's console uses it.
bool IsConsole(const fs::path& tty, const std::set<std::string>& consoles) {
  std::ifstream attribute(tty / "console");
  std::string flag;
  return consoles.contains(tty.filename().string()) || (attribute >> flag && flag == "Y");
}

// Kernel name -> /dev/serial/by-id name, for the links udev made; of several
// links to one device, the smallest name, whatever order the directory lists them in.
std::map<std::string, std::string> ByIdNames(const fs::path& byIdDirectory) {
  std::map<std::string, std::string> names;
  std::error_code error;
  for (const fs::directory_entry& link : fs::directory_iterator(byIdDirectory, error)) {
    const std::string target = SymlinkTargetName(link.path());
    if (target.empty()) continue;
    const std::string name = link.path().filename().string();
    const auto [known, added] = names.emplace(target, name);
    if (!added && name < known->second) known->second = name;
  }
  return names;
}

bool UsbBefore(const SerialTty& a, const SerialTty& b) {
  if (a.byIdName.empty() != b.byIdName.empty()) return !a.byIdName.empty();
  if (!a.byIdName.empty() && a.byIdName != b.byIdName) return a.byIdName < b.byIdName;
  return KernelNameBefore(a.kernelName, b.kernelName);
}

}  // namespace

std::string DeviceRoot() {
  const char* root = std::getenv("UART_DEVICE_ROOT");
  return root != nullptr ? root : "";
}

std::vector<FoundDevice> FindSerialDevices() {
  const std::string root = DeviceRoot();
  const fs::path classTty = root + "/sys/class/tty";
  const std::map<std::string, std::string> byId = ByIdNames(root + "/dev/serial/by-id");
  const std::set<std::string> consoles = ActiveConsoles(classTty);
  std::vector<SerialTty> usb;
  std::vector<SerialTty> uarts;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(classTty, error)) {
    const fs::path tty = entry.path();
    const std::string name = tty.filename().string();
    std::error_code missing;
    if (!fs::exists(tty / "device", missing)) continue;  // a virtual terminal, pty, console...
    if (IsConsole(tty, consoles)) continue;
    const bool usbName = name.starts_with("ttyACM") || name.starts_with("ttyUSB");
    if (usbName && OnUsb(tty)) {
      const auto id = byId.find(name);
      usb.push_back({name, id != byId.end() ? id->second : ""});
    } else if (!usbName && HasUart(tty)) {
      uarts.push_back({name, ""});
    }
  }
  std::sort(usb.begin(), usb.end(), UsbBefore);
  std::sort(uarts.begin(), uarts.end(),
            [](const SerialTty& a, const SerialTty& b) { return KernelNameBefore(a.kernelName, b.kernelName); });
  std::vector<FoundDevice> devices;
  for (const auto* group : {&usb, &uarts}) {
    for (const SerialTty& tty : *group) devices.push_back({root + "/dev/" + tty.kernelName, tty.byIdName});
  }
  return devices;
}

std::vector<FoundDevice> SharedSearch::Devices() {
  std::lock_guard lock(mutex_);
  const std::string root = DeviceRoot();
  if (!changes_ || root != searchedRoot_) {
    changes_.emplace(root);
    searchedRoot_ = root;
  }
  if (changes_->ChangedSinceAsked()) devices_ = FindSerialDevices();
  return devices_;
}

// UART_COM<n>, when set and not empty, names COMn's device, missing or not
// (the search still runs: its count of devices found is told either way);
// otherwise COMn is the n-th serial device the search finds.
PortDevice ResolvePortDevice(int port, SearchAge age) {
  static SharedSearch shared;
  const std::vector<FoundDevice> devices = age == SearchAge::Now ? FindSerialDevices() : shared.Devices();
  const char* named = std::getenv(("UART_COM" + std::to_string(port)).c_str());
  if (named != nullptr && *named != '\0') return {named, "", devices.size(), UART_CHOSEN_BY_VARIABLE};
  const auto index = static_cast<std::size_t>(port - 1);
  if (index >= devices.size()) return {"", "", devices.size(), UART_CHOSEN_BY_SEARCH};
  return {devices[index].path, devices[index].byIdName, devices.size(), UART_CHOSEN_BY_SEARCH};
}

std::string DriverOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return "";
  const std::string node = DeviceRoot() + "/sys/dev/char/" + std::to_string(major(status.st_rdev)) + ":" +
                           std::to_string(minor(status.st_rdev));
  return SymlinkTargetName(fs::path(node) / "device" / "driver");
}

}  // namespace adapter
