// COM numbers without set-up: the serial devices sysfs shows, in a stable
// order, on a tree of the test's own; UART_COM<n> still decides its n.
#include "adapter/serial_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/adapter/device_tree.h"

namespace {

constexpr int kPortTypeUnknown = 0;  // a phantom ttyS*: no UART behind it
constexpr int kPortType16550A = 4;
constexpr int kPortTypeAmba = 32;

class ResolvePortDevice : public testing::Test {
 protected:
  void SetUp() override {
    for (int port = 1; port <= 9; ++port) unsetenv(("UART_COM" + std::to_string(port)).c_str());
  }
  void TearDown() override { SetUp(); }

  // COM1..COM9 as the library resolves them now, relative to the tree's root.
  std::vector<std::string> Ports() const {
    std::vector<std::string> ports;
    for (int port = 1; port <= 9; ++port) {
      std::string path = adapter::ResolvePortDevice(port).path;
      if (path.starts_with(tree.Root().string())) path.erase(0, tree.Root().string().size());
      ports.push_back(path);
    }
    return ports;
  }

  test::DeviceTree tree;
};

TEST_F(ResolvePortDevice, TakesUsbAdaptersFirstThenRealUartsLeavingOutPhantomsAndVirtualTerminals) {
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
  EXPECT_EQ(adapter::ResolvePortDevice(9).found, 7u);
}

TEST_F(ResolvePortDevice, AReplugUnderAnotherKernelNameIsCom1Again) {
  tree.AddTty("ttyS0", "pnp", "serial", kPortType16550A);
  EXPECT_EQ(Ports()[0], "/dev/ttyS0");  // unplugged: the machine's own port
  tree.AddTty("ttyUSB1", "usb-serial", "ftdi_sio");
  EXPECT_EQ(Ports()[0], "/dev/ttyUSB1");
  EXPECT_EQ(Ports()[1], "/dev/ttyS0");
}

TEST_F(ResolvePortDevice, AUartComVariableDecidesItsPortMissingOrNotAndEmptyCountsAsUnset) {
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  setenv("UART_COM1", "/nonexistent/ttyUSB7", 1);
  setenv("UART_COM2", "/dev/serial/by-id/usb-Example_CAN-if00", 1);
  setenv("UART_COM3", "", 1);
  const std::vector<std::string> ports = Ports();
  EXPECT_EQ(ports[0], "/nonexistent/ttyUSB7");  // no fallback to the search
  EXPECT_EQ(ports[1], "/dev/serial/by-id/usb-Example_CAN-if00");
  EXPECT_EQ(ports[2], "");  // the search found one device only
  EXPECT_EQ(adapter::ResolvePortDevice(3).found, 1u);
}

TEST_F(ResolvePortDevice, FindsNothingInAnEmptyTree) {
  EXPECT_EQ(Ports(), std::vector<std::string>(9, ""));
  EXPECT_EQ(adapter::ResolvePortDevice(1).found, 0u);
}

}  // namespace
