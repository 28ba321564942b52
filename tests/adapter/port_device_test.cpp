#include "adapter/serial_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

TEST(ResolvePortDevice, TakesUartComVariableElseTheMatchingTtyS) {
  unsetenv("UART_COM1");
  unsetenv("UART_COM9");
  setenv("UART_COM4", "/dev/serial/by-id/usb-Example_CAN-if00", 1);
  setenv("UART_COM5", "", 1);
  EXPECT_EQ(adapter::ResolvePortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(adapter::ResolvePortDevice(9), "/dev/ttyS8");
  EXPECT_EQ(adapter::ResolvePortDevice(4), "/dev/serial/by-id/usb-Example_CAN-if00");
  EXPECT_EQ(adapter::ResolvePortDevice(5), "/dev/ttyS4");  // empty counts as unset
}

}  // namespace
