#pragma once

// A stand-in for /sys and /dev that the library's device search reads while
// the tree lives (UART_DEVICE_ROOT points at it): tests never reach this
// machine's own serial ports.

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

class DeviceTree {
 public:
  // Each tree has a root of its own, also beside another tree of the same process.
  DeviceTree()
      : root_(std::filesystem::temp_directory_path() /
              ("uart-devices-" + std::to_string(::getpid()) + "-" + std::to_string(NextNumber()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "sys/class/tty");
    std::filesystem::create_directories(root_ / "dev/serial/by-id");
    const char* previous = std::getenv("UART_DEVICE_ROOT");
    previous_ = previous != nullptr ? previous : "";
    setenv("UART_DEVICE_ROOT", root_.c_str(), 1);
  }
  ~DeviceTree() {
    setenv("UART_DEVICE_ROOT", previous_.c_str(), 1);
    std::filesystem::remove_all(root_);
  }
  DeviceTree(const DeviceTree&) = delete;
  DeviceTree& operator=(const DeviceTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  // A tty whose device sits on `subsystem` with `driver` (none when empty);
  // `uartType` >= 0 gives it a serial-core `type` attribute.
  void AddTty(const std::string& name, const std::string& subsystem, const std::string& driver, int uartType = -1) {
    const std::filesystem::path device = root_ / "sys/devices" / name;
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(root_ / "sys/bus" / subsystem / "drivers" / driver);
    std::filesystem::create_directory_symlink(root_ / "sys/bus" / subsystem, device / "subsystem");
    if (!driver.empty()) {
      std::filesystem::create_directory_symlink(root_ / "sys/bus" / subsystem / "drivers" / driver, device / "driver");
    }
    const std::filesystem::path tty = root_ / "sys/class/tty" / name;
    std::filesystem::create_directories(tty);
    std::filesystem::create_directory_symlink(device, tty / "device");
    if (uartType >= 0) std::ofstream(tty / "type") << uartType << "\n";
  }
  // A tty with no device behind it (a virtual console, ptmx).
  void AddVirtualTty(const std::string& name) { std::filesystem::create_directories(root_ / "sys/class/tty" / name); }
  // Gives the serial-core port `name` its `console` attribute: "Y" while the kernel's console uses it.
  void SetConsoleAttribute(const std::string& name, const std::string& flag) {
    std::ofstream(root_ / "sys/class/tty" / name / "console") << flag << "\n";
  }
  // The ttys the kernel's console writes to, as /sys/class/tty/console/active lists them.
  void SetActiveConsoles(const std::string& names) {
    AddVirtualTty("console");
    std::ofstream(root_ / "sys/class/tty/console/active") << names << "\n";
  }
  // The /dev/serial/by-id link udev makes for `name`.
  void AddById(const std::string& id, const std::string& name) {
    std::filesystem::create_symlink("../../" + name, root_ / "dev/serial/by-id" / id);
  }
  // Says through /sys/dev/char that the character device `path` is driven by `driver`.
  void SetDriverOf(const std::string& path, const std::string& driver) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    const std::filesystem::path node = root_ / "sys/dev/char" /
                                       (std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev)));
    std::filesystem::create_directories(node / "device");
    std::filesystem::create_directories(root_ / "sys/bus/usb-serial/drivers" / driver);
    std::filesystem::create_directory_symlink(root_ / "sys/bus/usb-serial/drivers" / driver, node / "device/driver");
  }

 private:
  static int NextNumber() {
    static int made = 0;
    return made++;
  }

  std::filesystem::path root_;
  std::string previous_;
};

}  // namespace test
