// Opening ports through the library: what only Linux has (device paths,
// permissions, flock held by another program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "adapter/posix/unique_fd.h"
#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 3;
constexpr int kOtherPort = 6;

std::uint16_t OpenDefault(int port) { return UartOpen(static_cast<std::int8_t>(port), 115200, 8, 0, 0); }

TEST(UartOpenPosix, AnswersNoDeviceForWhatIsNoSerialDevice) {
  test::PtyPeer peer(kOtherPort);
  const std::string paths[] = {
      "/nonexistent/ttyUSB7",
      "/dev/null",                                       // no terminal
      "/tmp",                                            // a directory
      "/dev/" + std::string(5000, 'a'),                  // a name longer than the system takes
      "/dev/ptmx",                                       // would make a new pty master
      "/proc/self/fd/" + std::to_string(peer.Master()),  // a pty master
  };
  for (const std::string& path : paths) {
    setenv("UART_COM3", path.c_str(), 1);
    EXPECT_EQ(OpenDefault(kPort), UART_ERR_NO_DEVICE) << path.substr(0, 40);
    EXPECT_EQ(UartDataWaiting(kPort), -UART_ERR_NOT_OPEN);
  }
}

TEST(UartOpenPosix, AnswersPermissionDeniedForADeviceWithoutAccess) {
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

TEST(UartOpenPosix, IsExclusiveUnderEveryPortNumberAndAgainstOtherLockers) {
  test::PtyPeer peer(kPort);
  setenv("UART_COM6", peer.SlavePath().c_str(), 1);
  ASSERT_EQ(OpenDefault(kPort), UART_OK);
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

// The kernel reports 8 data bits and no parity on a pty whatever was set; the
// library forgives exactly those two there, at every open alike.
TEST(UartOpenPosix, GivesThePtyTheSameAnswerForTheSameSettingsAtEveryOpen) {
  test::PtyPeer peer(kPort);
  for (std::uint8_t dataBits = 5; dataBits <= 8; ++dataBits) {
    for (std::uint8_t parity = 0; parity <= 2; ++parity) {
      for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(testing::Message() << int{dataBits} << " data bits, parity " << int{parity} << ", open "
                                        << open);
        ASSERT_EQ(UartOpen(kPort, 115200, dataBits, parity, 0), UART_OK);
        ASSERT_EQ(UartClose(kPort), UART_OK);
      }
    }
  }
}

}  // namespace
