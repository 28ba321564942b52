// An open that meets the library's own close still finishing in the driver
// (cdc_acm holds a last close up to 30 s while its adapter reads nothing):
// it answers UART_ERR_CLOSING with how long that close may still take, never
// that another program has the device; once the driver lets go it opens.
// The driver's hold is played by HeldClose on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "adapter/uart.h"
#include "tests/adapter/held_close.h"
#include "tests/adapter/pty_peer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 2;
constexpr int kSameDevicePort = 5;
// A pty's driver tells no closing wait: the kernel's 30 s is the bound.
constexpr std::uint32_t kKernelClosingWaitMs = 30'000;

std::uint16_t OpenDefault(int port) { return UartOpen(static_cast<std::int8_t>(port), 115200, 8, 0, 0); }

UartPortFacts FactsOf(int port, std::uint8_t which) {
  UartPortFacts facts{};
  EXPECT_EQ(UartDescribePort(static_cast<std::int8_t>(port), which, &facts, nullptr, 0, nullptr, 0), UART_OK);
  return facts;
}

// Waits until the driver has finished every close it held of the port's device.
bool WaitUntilClosed(int port) {
  for (auto waited = 0ms; waited < 10s; waited += 5ms) {
    if (FactsOf(port, UART_DESCRIBE_NOW).closingLeftMs == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(UartClosing, AnOpenWhileTheDriverHoldsTheLastCloseAnswersClosingWithTheTimeLeft) {
  test::PtyPeer peer(kPort);
  setenv("UART_COM5", peer.SlavePath().c_str(), 1);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
  test::HeldClose driver(peer.SlavePath());
  ASSERT_EQ(UartClose(kPort), UART_OK);  // returns; the driver goes on holding
  ASSERT_EQ(driver.Held(), 1);

  for (const int port : {kPort, kSameDevicePort}) {  // under any port number
    EXPECT_EQ(OpenDefault(port), UART_ERR_CLOSING) << "COM" << port;
    const UartPortFacts tried = FactsOf(port, UART_DESCRIBE_LAST_OPEN);
    EXPECT_GT(tried.closingLeftMs, 0u) << "COM" << port;
    EXPECT_LE(tried.closingLeftMs, kKernelClosingWaitMs) << "COM" << port;
    EXPECT_EQ(UartDataWaiting(port), -UART_ERR_NOT_OPEN);
  }

  driver.LetGo();
  ASSERT_TRUE(WaitUntilClosed(kPort));
  EXPECT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(FactsOf(kPort, UART_DESCRIBE_LAST_OPEN).closingLeftMs, 0u);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

TEST(UartClosing, NoCloseUnderWayTellsNoTimeLeft) {
  test::PtyPeer peer(kPort);
  EXPECT_EQ(FactsOf(kPort, UART_DESCRIBE_NOW).closingLeftMs, 0u);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(FactsOf(kPort, UART_DESCRIBE_NOW).closingLeftMs, 0u);
  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(FactsOf(kPort, UART_DESCRIBE_NOW).closingLeftMs, 0u);
  EXPECT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
