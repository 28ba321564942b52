// Opening ports through the library: the code table, exclusive access and
// every line setting on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "adapter/uart.h"
#include "adapter/posix/unique_fd.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 3;
constexpr int kOtherPort = 6;

std::uint16_t OpenDefault(int port) { return UartOpen(static_cast<std::int8_t>(port), 115200, 8, 0, 0); }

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

TEST(UartOpen, AnswersNoDeviceForAMissingPathOrANonTerminal) {
  for (const char* path : {"/nonexistent/ttyUSB7", "/dev/null"}) {
    setenv("UART_COM3", path, 1);
    EXPECT_EQ(OpenDefault(kPort), UART_ERR_NO_DEVICE) << path;
  }
}

TEST(UartOpen, AnswersPermissionDeniedForADeviceWithoutAccess) {
  constexpr uid_t kNobody = 65534;
  test::PtyPeer peer(kPort);
  ASSERT_EQ(chmod(peer.SlavePath().c_str(), 0), 0);
  const pid_t child = fork();  // root may open anything: the open runs as nobody in a child
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
    _exit(OpenDefault(kPort));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), UART_ERR_PERMISSION);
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

TEST(UartOpen, IsExclusiveUnderEveryPortNumberAndAgainstOtherLockers) {
  test::PtyPeer peer(kPort);
  setenv("UART_COM6", peer.SlavePath().c_str(), 1);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
  EXPECT_EQ(OpenDefault(kPort), UART_ERR_BUSY);       // the same port again
  EXPECT_EQ(OpenDefault(kOtherPort), UART_ERR_BUSY);  // the same device as another port
  ASSERT_EQ(UartClose(kPort), UART_OK);

  {  // another program holding the lock
    adapter::UniqueFd other(open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY));
    ASSERT_EQ(flock(other.Get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenDefault(kOtherPort), UART_ERR_BUSY);
  }
  EXPECT_EQ(OpenDefault(kOtherPort), UART_OK);  // free again once the other has gone
  EXPECT_EQ(UartClose(kOtherPort), UART_OK);
}

TEST(UartOpen, RefusesUnsupportedSettingsAndStaysClosed) {
  test::PtyPeer peer(kPort);
  struct Case {
    std::int32_t baud;
    std::uint8_t dataBits, parity, stopBits;
  };
  const Case refused[] = {{115200, 8, 0, 1}, {115200, 7, 0, 1}, {115200, 5, 0, 2},
                          {1200, 8, 0, 0},   {100000, 8, 0, 0}, {115200, 4, 0, 0},
                          {115200, 9, 0, 0}, {115200, 8, 3, 0}, {115200, 8, 0, 3}};
  for (const Case& c : refused) {
    EXPECT_EQ(UartOpen(kPort, c.baud, c.dataBits, c.parity, c.stopBits), UART_ERR_UNSUPPORTED)
        << c.baud << " " << int{c.dataBits} << " " << int{c.parity} << " " << int{c.stopBits};
    EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN);
  }
  EXPECT_EQ(OpenDefault(kPort), UART_OK);  // nothing of a refused open was left behind
  EXPECT_EQ(UartClose(kPort), UART_OK);
}

TEST(UartOpen, OpensAPtyWithEverySettingTheWindowOffersAndTheDeviceKeepsSpeedAndStopBits) {
  test::PtyPeer peer(kPort);
  const std::pair<std::int32_t, speed_t> bauds[] = {{9600, B9600},     {19200, B19200},   {38400, B38400},
                                                    {57600, B57600},   {115200, B115200}, {230400, B230400},
                                                    {460800, B460800}, {921600, B921600}};
  for (const auto& [rate, speed] : bauds) {
    for (std::uint8_t dataBits = 5; dataBits <= 8; ++dataBits) {
      for (std::uint8_t parity = 0; parity <= 2; ++parity) {
        for (std::uint8_t stopBits = 0; stopBits <= 2; ++stopBits) {
          SCOPED_TRACE(testing::Message()
                       << rate << " " << int{dataBits} << " " << int{parity} << " " << int{stopBits});
          const bool supported = stopBits == 0 || (stopBits == 1) == (dataBits == 5);
          const std::uint16_t code = UartOpen(kPort, rate, dataBits, parity, stopBits);
          if (!supported) {
            EXPECT_EQ(code, UART_ERR_UNSUPPORTED);
            continue;
          }
          ASSERT_EQ(code, UART_OK);
          termios device{};
          ASSERT_EQ(tcgetattr(peer.Slave(), &device), 0);
          EXPECT_EQ(cfgetospeed(&device), speed);
          EXPECT_EQ((device.c_cflag & CSTOPB) != 0, stopBits != 0);
          EXPECT_EQ(device.c_lflag & (ICANON | ECHO | ISIG), 0u);
          EXPECT_EQ(device.c_oflag & OPOST, 0u);
          ASSERT_EQ(UartClose(kPort), UART_OK);
        }
      }
    }
  }
}

}  // namespace
