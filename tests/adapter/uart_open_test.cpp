// Opening ports through the library: the code table, exclusive access and
// every line setting on a real pseudo-terminal. Built for Linux and for
// Windows (run under wine); uart_open_posix_test.cpp has the Linux-only cases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 3;

std::uint16_t OpenDefault(int port) { return UartOpen(static_cast<std::int8_t>(port), 115200, 8, 0, 0); }

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

TEST(UartOpen, AnswersPortOutOfRangeForEveryCall) {
  for (const int port : {0, 10, -1, 127, -128}) {
    const auto p = static_cast<std::int8_t>(port);
    char buffer[UART_LINE_CHARS + 1];
    std::uint16_t word = 0;
    EXPECT_EQ(UartOpen(p, 115200, 8, 0, 0), UART_ERR_PORT_RANGE) << port;
    EXPECT_EQ(UartClose(p), UART_ERR_PORT_RANGE) << port;
    EXPECT_EQ(UartWrite(p, "t1230", 1), UART_ERR_PORT_RANGE) << port;
    EXPECT_EQ(UartDataWaiting(port), -UART_ERR_PORT_RANGE) << port;
    EXPECT_EQ(UartRead(p, buffer, 10, 0, &word), UART_ERR_PORT_RANGE) << port;
  }
}

TEST(UartOpen, CallsOnAClosedPortFailAtOnce) {
  test::PtyPeer peer(kPort);
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t word = 0;
  EXPECT_EQ(UartClose(kPort), UART_ERR_NOT_OPEN);
  EXPECT_EQ(UartWrite(kPort, "t1230", 1), UART_ERR_NOT_OPEN);
  EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN);
  EXPECT_EQ(UartRead(kPort, buffer, 10, 0, &word), UART_ERR_NOT_OPEN);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(UartWrite(kPort, "t1230", 1), UART_ERR_NOT_OPEN);
  EXPECT_EQ(UartClose(kPort), UART_ERR_NOT_OPEN);
}

TEST(UartOpen, ASecondOpenOfAnOpenPortIsBusyAndLeavesItOpen) {
  test::PtyPeer peer(kPort);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(OpenDefault(kPort), UART_ERR_BUSY);
  ASSERT_EQ(UartWrite(kPort, "t1230", 1), UART_OK);  // the first open still works
  EXPECT_EQ(peer.Receive(7), "\rt1230\r");
  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

TEST(UartOpen, RefusesUnsupportedSettingsAndStaysClosed) {
  test::PtyPeer peer(kPort);
  struct Case {
    std::int32_t baud;
    std::uint8_t dataBits, parity, stopBits;
    std::uint16_t setting;  // the one UartRefusedSetting names
  };
  const Case refused[] = {
      {115200, 8, 0, 1, UART_SETTING_STOP_BITS}, {115200, 7, 0, 1, UART_SETTING_STOP_BITS},
      {115200, 5, 0, 2, UART_SETTING_STOP_BITS}, {1200, 8, 0, 0, UART_SETTING_BAUD},
      {100000, 8, 0, 0, UART_SETTING_BAUD},      {12345, 8, 0, 0, UART_SETTING_BAUD},
      {-9600, 8, 0, 0, UART_SETTING_BAUD},       {115200, 4, 0, 0, UART_SETTING_DATA_BITS},
      {115200, 9, 0, 0, UART_SETTING_DATA_BITS}, {115200, 8, 3, 0, UART_SETTING_PARITY},
      {115200, 8, 0, 3, UART_SETTING_STOP_BITS}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.baud << " " << int{c.dataBits} << " " << int{c.parity} << " "
                                    << int{c.stopBits});
    EXPECT_EQ(UartOpen(kPort, c.baud, c.dataBits, c.parity, c.stopBits), UART_ERR_UNSUPPORTED);
    EXPECT_EQ(UartRefusedSetting(kPort), c.setting);
    EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN);
  }
  EXPECT_EQ(OpenDefault(kPort), UART_OK);  // nothing of a refused open was left behind
  EXPECT_EQ(UartRefusedSetting(kPort), UART_SETTING_UNKNOWN);
  EXPECT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(UartRefusedSetting(0), UART_SETTING_UNKNOWN);
}

// Whether an open with these settings succeeds on a pseudo-terminal.
bool OpensOnAPty(std::uint8_t dataBits, std::uint8_t parity, std::uint8_t stopBits) {
  const bool supported = stopBits == 0 || (stopBits == 1) == (dataBits == 5);
#ifdef _WIN32
  // Wine reads a pty's settings back as the kernel holds them, 8 data bits and
  // no parity whatever was set (7E2 reads back as 8N2, odd parity as a garbage
  // value, 1.5 stop bits as 2), and the library refuses what does not read
  // back as set, exactly as on a real Windows port whose driver replaced a
  // setting. The Linux library knows a pty and forgives these two there.
  return supported && dataBits == 8 && parity == 0;
#else
  (void)parity;
  return supported;
#endif
}

TEST(UartOpen, OpensAPtyWithEverySettingItTakesAndTheDeviceKeepsSpeedAndStopBits) {
  test::PtyPeer peer(kPort);
  for (const std::int32_t baud : {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600}) {
    for (std::uint8_t dataBits = 5; dataBits <= 8; ++dataBits) {
      for (std::uint8_t parity = 0; parity <= 2; ++parity) {
        for (std::uint8_t stopBits = 0; stopBits <= 2; ++stopBits) {
          SCOPED_TRACE(testing::Message()
                       << baud << " " << int{dataBits} << " " << int{parity} << " " << int{stopBits});
          const std::uint16_t code = UartOpen(kPort, baud, dataBits, parity, stopBits);
          if (!OpensOnAPty(dataBits, parity, stopBits)) {
            EXPECT_EQ(code, UART_ERR_UNSUPPORTED);
            continue;
          }
          ASSERT_EQ(code, UART_OK);
          const test::DeviceLine line = peer.Line();
          EXPECT_EQ(line.baud, baud);
          EXPECT_EQ(line.twoStopBits, stopBits != 0);
          EXPECT_TRUE(line.raw);
          ASSERT_EQ(UartClose(kPort), UART_OK);
        }
      }
    }
  }
}

// The dialect variable as the library reads it on each system: slcan readies
// the adapter, translates frames both ways and closes the channel; a value
// naming no dialect opens nothing.
TEST(UartOpen, ADialectVariableChoosesWhatThePortSpeaks) {
  test::PtyPeer peer(kPort);
  SetVariable("UART_DIALECT3", "slcan:125k");
  std::string opening;
  std::thread adapter([&] {
    for (const char* command : {"\rC\r", "S4\r", "Z0\r", "O\r"}) {
      opening += peer.ReceiveUntil(command);
      peer.Send("\r");
    }
  });
  const std::uint16_t code = OpenDefault(kPort);
  adapter.join();
  ASSERT_EQ(code, UART_OK);
  EXPECT_EQ(opening, "\rC\rS4\rZ0\rO\r");
  ASSERT_EQ(UartWrite(kPort, "T1238", 1), UART_OK);
  EXPECT_EQ(peer.Receive(6), "r1238\r");
  peer.Send("T123456781AB\r");
  ASSERT_EQ(test::WaitForLines(kPort, 1), 1);
  EXPECT_EQ(test::ReadLine(kPort), "e123456781AB");
  ASSERT_EQ(UartClose(kPort), UART_OK);
  EXPECT_EQ(peer.Receive(2), "C\r");

  SetVariable("UART_DIALECT3", "slcan:1G");
  EXPECT_EQ(OpenDefault(kPort), UART_ERR_DIALECT);
  SetVariable("UART_DIALECT3", "");
  EXPECT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

}  // namespace
