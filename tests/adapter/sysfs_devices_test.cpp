// COM numbers without set-up: the serial devices sysfs shows, in a stable
// order, on a tree of the test's own; UART_COM<n> still decides its n; the
// driver of an open device as sysfs names it.
#include "adapter/posix/sysfs_devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adapter/serial_device.h"
#include "adapter/uart.h"
#include "tests/adapter/device_tree.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int kPortTypeUnknown = 0;  // a phantom ttyS*: no UART behind it
constexpr int kPortType16550A = 4;
constexpr int kPortTypeAmba = 32;

class SysfsDevices : public testing::Test {
 protected:
  void SetUp() override {
    for (int port = 1; port <= 9; ++port) unsetenv(("UART_COM" + std::to_string(port)).c_str());
  }
  void TearDown() override { SetUp(); }

  // The path relative to the tree's root.
  std::string InTree(std::string path) const {
    if (path.starts_with(tree.Root().string())) path.erase(0, tree.Root().string().size());
    return path;
  }

  // COM1..COM9 as an open would resolve them now, relative to the tree's root.
  std::vector<std::string> Ports() const {
    std::vector<std::string> ports;
    for (int port = 1; port <= 9; ++port) ports.push_back(InTree(adapter::ResolvePortDevice(port, adapter::SearchAge::Now).path));
    return ports;
  }

  std::vector<std::string> Searched() const {
    std::vector<std::string> paths;
    for (const adapter::FoundDevice& device : adapter::FindSerialDevices()) paths.push_back(InTree(device.path));
    return paths;
  }

  test::DeviceTree tree;
};

TEST_F(SysfsDevices, TakesUsbAdaptersFirstThenRealUartsLeavingOutPhantomsAndVirtualTerminals) {
  tree.AddTty("ttyS10", "serial-base", "port", kPortType16550A);
  tree.AddTty("ttyS1", "platform", "serial8250", kPortTypeUnknown);
  tree.AddTty("ttyS2", "pnp", "serial", kPortType16550A);
  tree.AddTty("ttyS3", "platform", "", kPortType16550A);  // no driver bound
  tree.AddTty("ttyAMA0", "amba", "uart-pl011", kPortTypeAmba);
  tree.AddTty("ttyACM10", "usb", "cdc_acm");
  tree.AddTty("ttyACM2", "usb", "cdc_acm");
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  tree.AddTty("ttyUSB1", "usb-serial", "cp210x");
  tree.AddTty("ttyUSB9", "platform", "serial8250");  // a USB-like name, not on USB
  tree.AddById("usb-Zeta_CAN_1-if00-port0", "ttyUSB0");
  tree.AddById("usb-Alpha_CAN_2-if00-port0", "ttyUSB1");
  tree.AddVirtualTty("tty0");
  tree.AddVirtualTty("ptmx");

  EXPECT_EQ(Ports(), (std::vector<std::string>{"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM2", "/dev/ttyACM10",
                                               "/dev/ttyAMA0", "/dev/ttyS2", "/dev/ttyS10", "", ""}));
  const adapter::PortDevice first = adapter::ResolvePortDevice(1, adapter::SearchAge::Now);
  EXPECT_EQ(first.systemName, "usb-Alpha_CAN_2-if00-port0");
  EXPECT_EQ(first.chosenBy, UART_CHOSEN_BY_SEARCH);
  EXPECT_EQ(adapter::ResolvePortDevice(3, adapter::SearchAge::Now).systemName, "");  // udev made no link
  const adapter::PortDevice none = adapter::ResolvePortDevice(9, adapter::SearchAge::Now);
  EXPECT_EQ(none.found, 7u);
  EXPECT_EQ(none.chosenBy, UART_CHOSEN_BY_SEARCH);
}

TEST_F(SysfsDevices, AReplugUnderAnotherKernelNameIsCom1Again) {
  tree.AddTty("ttyS0", "pnp", "serial", kPortType16550A);
  EXPECT_EQ(Ports()[0], "/dev/ttyS0");  // unplugged: the machine's own port
  tree.AddTty("ttyUSB1", "usb-serial", "ftdi_sio");
  EXPECT_EQ(Ports()[0], "/dev/ttyUSB1");
  EXPECT_EQ(Ports()[1], "/dev/ttyS0");
}

// A device udev gave two by-id links sorts by the smaller name, whichever of
// them the directory lists first. Directories list in creation order or by a
// hash of the names: eight devices, their links made in either order, leave
// no listing under which taking the first link would pass.
TEST_F(SysfsDevices, ADeviceWithTwoByIdLinksSortsByTheSmallerName) {
  constexpr int kDevices = 8;
  for (const bool smallerFirst : {true, false}) {
    SCOPED_TRACE(smallerFirst ? "smaller links made first" : "smaller links made last");
    test::DeviceTree devices;
    for (int n = 0; n < kDevices; ++n) {
      const std::string name = "ttyUSB" + std::to_string(n);
      devices.AddTty(name, "usb-serial", "ftdi_sio");
      const std::string smaller = "usb-Alpha_CAN_" + std::to_string(kDevices - n) + "-if00-port0";
      const std::string larger = "usb-Zulu_CAN_" + std::to_string(n) + "-if00-port0";
      devices.AddById(smallerFirst ? smaller : larger, name);
      devices.AddById(smallerFirst ? larger : smaller, name);
    }
    const std::vector<adapter::FoundDevice> found = adapter::FindSerialDevices();
    ASSERT_EQ(found.size(), std::size_t{kDevices});
    for (int n = 0; n < kDevices; ++n) {  // by the smaller names: ttyUSB7 first
      const int device = kDevices - 1 - n;
      EXPECT_EQ(found[n].path, devices.Root().string() + "/dev/ttyUSB" + std::to_string(device));
      EXPECT_EQ(found[n].byIdName, "usb-Alpha_CAN_" + std::to_string(n + 1) + "-if00-port0");
    }
  }
}

// The port the kernel's console writes to belongs to the system, not to a COM number.
TEST_F(SysfsDevices, LeavesOutThePortTheKernelsConsoleUses) {
  struct Case {
    const char* what;
    const char* consoleAttribute;  // ttyS0's, "" for none
    const char* activeConsoles;    // /sys/class/tty/console/active, "" for no such file
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"no console on a serial port", "N", "tty0", {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"}},
      {"ttyS0 says it is the console", "Y", "", {"/dev/ttyUSB0", "/dev/ttyS1"}},
      {"the console's list names ttyS0", "", "tty0 ttyS0", {"/dev/ttyUSB0", "/dev/ttyS1"}},
      {"a USB serial console", "N", "ttyUSB0", {"/dev/ttyS0", "/dev/ttyS1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DeviceTree devices;
    devices.AddTty("ttyS0", "pnp", "serial", kPortType16550A);
    devices.AddTty("ttyS1", "pnp", "serial", kPortType16550A);
    devices.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
    if (*c.consoleAttribute != '\0') devices.SetConsoleAttribute("ttyS0", c.consoleAttribute);
    if (*c.activeConsoles != '\0') devices.SetActiveConsoles(c.activeConsoles);
    std::vector<std::string> paths;
    for (const adapter::FoundDevice& device : adapter::FindSerialDevices()) {
      paths.push_back(device.path.substr(devices.Root().string().size()));
    }
    EXPECT_EQ(paths, c.found);
  }
}

TEST_F(SysfsDevices, AUartComVariableDecidesItsPortMissingOrNotAndEmptyCountsAsUnset) {
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  setenv("UART_COM1", "/nonexistent/ttyUSB7", 1);
  setenv("UART_COM2", "/dev/serial/by-id/usb-Example_CAN-if00", 1);
  setenv("UART_COM3", "", 1);
  const std::vector<std::string> ports = Ports();
  EXPECT_EQ(ports[0], "/nonexistent/ttyUSB7");  // no fallback to the search
  EXPECT_EQ(ports[1], "/dev/serial/by-id/usb-Example_CAN-if00");
  EXPECT_EQ(ports[2], "");  // the search found one device only
  EXPECT_EQ(adapter::ResolvePortDevice(1, adapter::SearchAge::Now).chosenBy, UART_CHOSEN_BY_VARIABLE);
  EXPECT_EQ(adapter::ResolvePortDevice(3, adapter::SearchAge::Now).chosenBy, UART_CHOSEN_BY_SEARCH);
  EXPECT_EQ(adapter::ResolvePortDevice(3, adapter::SearchAge::Now).found, 1u);
}

TEST_F(SysfsDevices, FindsNothingInAnEmptyTree) {
  EXPECT_EQ(Ports(), std::vector<std::string>(9, ""));
  EXPECT_EQ(adapter::ResolvePortDevice(1, adapter::SearchAge::Now).found, 0u);
}

// Queries share one search while no tty comes or goes: what changes inside a
// tty's own folder (its UART type here) is not asked about again.
TEST_F(SysfsDevices, QueriesShareOneSearchWhileNoTtyComesOrGoes) {
  adapter::SharedSearch shared;
  tree.AddTty("ttyS0", "pnp", "serial", kPortTypeUnknown);  // a phantom port: not found
  EXPECT_EQ(shared.Devices().size(), 0u);
  std::ofstream(tree.Root() / "sys/class/tty/ttyS0/type") << kPortType16550A << "\n";
  EXPECT_EQ(shared.Devices().size(), 0u);
  EXPECT_EQ(adapter::FindSerialDevices().size(), 1u);  // a search of its own sees it
}

// Whatever way a tty comes or goes, the next query after it searches anew.
TEST_F(SysfsDevices, TheSharedSearchIsAskedAnewOnceATtyCameOrWent) {
  namespace fs = std::filesystem;
  const struct {
    const char* change;
    std::function<void(test::DeviceTree&)> make;
    std::size_t found;
  } cases[] = {
      {"a tty in sysfs", [](test::DeviceTree& t) { t.AddTty("ttyUSB1", "usb-serial", "ftdi_sio"); }, 2},
      {"a by-id link", [](test::DeviceTree& t) { t.AddById("usb-Example_CAN-if00-port0", "ttyUSB1"); }, 2},
      {"the by-id folder gone", [](test::DeviceTree& t) { fs::remove_all(t.Root() / "dev/serial"); }, 2},
      {"a tty gone from sysfs", [](test::DeviceTree& t) { fs::remove_all(t.Root() / "sys/class/tty/ttyUSB0"); }, 1},
      {"the by-id folder made again", [](test::DeviceTree& t) { fs::create_directories(t.Root() / "dev/serial/by-id"); },
       1},
      {"a link in the folder made since", [](test::DeviceTree& t) { t.AddById("usb-Other-if00-port0", "ttyUSB1"); }, 1},
  };
  adapter::SharedSearch shared;
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  EXPECT_EQ(shared.Devices().size(), 1u);
  for (const auto& c : cases) {
    c.make(tree);
    const std::vector<adapter::FoundDevice> found = shared.Devices();
    EXPECT_EQ(found, adapter::FindSerialDevices()) << c.change;
    EXPECT_EQ(found.size(), c.found) << c.change;
  }
  test::DeviceTree other;  // another root, with nothing in it
  EXPECT_EQ(shared.Devices().size(), 0u);
}

TEST_F(SysfsDevices, DriverOfNamesTheDriverSysfsGivesTheOpenCharacterDevice) {
  const int device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(device, 0);
  EXPECT_EQ(adapter::DriverOf(device), "");  // the tree says nothing of it yet
  tree.SetDriverOf("/dev/null", "ftdi_sio");
  EXPECT_EQ(adapter::DriverOf(device), "ftdi_sio");
  ::close(device);

  const std::string file = (tree.Root() / "plain-file").string();
  const int plain = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(adapter::DriverOf(plain), "");  // no character device
  ::close(plain);
}

}  // namespace
