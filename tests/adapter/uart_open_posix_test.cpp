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
#include "tests/adapter/device_tree.h"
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

// COMn without UART_COM<n>: the device the search finds, which UartPortDevice
// tells before the open; a port the search found nothing for answers 2.
TEST(UartOpenPosix, AnUnsetPortOpensTheDeviceTheSearchFindsAndTellsWhatItStandsFor) {
  test::PtyPeer peer(kPort);
  unsetenv("UART_COM1");
  unsetenv("UART_COM2");
  test::DeviceTree tree;
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  const std::string device = tree.Root().string() + "/dev/ttyUSB0";
  ASSERT_EQ(symlink(peer.SlavePath().c_str(), device.c_str()), 0);

  char shown[64];
  std::uint16_t found = 99;
  EXPECT_EQ(UartPortDevice(1, shown, sizeof shown, &found), UART_OK);
  EXPECT_EQ(std::string(shown), device);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(UartPortDevice(2, shown, sizeof shown, &found), UART_ERR_NO_DEVICE);
  EXPECT_EQ(std::string(shown), "");
  EXPECT_EQ(UartPortDevice(3, shown, 5, nullptr), UART_OK);  // cut to the buffer, NUL-terminated
  EXPECT_EQ(std::string(shown), peer.SlavePath().substr(0, 4));
  EXPECT_EQ(UartPortDevice(0, shown, sizeof shown, &found), UART_ERR_PORT_RANGE);
  EXPECT_EQ(UartPortDevice(1, nullptr, sizeof shown, &found), UART_ERR_ARGUMENT);

  EXPECT_EQ(OpenDefault(2), UART_ERR_NO_DEVICE);
  ASSERT_EQ(OpenDefault(1), UART_OK);
  ASSERT_EQ(UartWrite(1, "t1230", 1), UART_OK);
  EXPECT_EQ(peer.ReceiveUntil("t1230\r"), "\rt1230\r");
  EXPECT_EQ(UartClose(1), UART_OK);
}

// Drivers that take a setting and read it back as asked while they program
// the device otherwise (ftdi_sio: 5 and 6 data bits; cdc_acm: 1.5 stop bits,
// sent as 2): refused, naming that setting, for the device whose driver sysfs
// names so, and for no other driver.
TEST(UartOpenPosix, RefusesWhatTheDeviceDriverWouldMisprogramOnThatDriverOnly) {
  struct Case {
    const char* driver;
    std::uint8_t dataBits;
    std::uint8_t stopBits;
    std::uint16_t refused;  // UART_SETTING_UNKNOWN: opens
  };
  const Case cases[] = {
      {"ftdi_sio", 5, 0, UART_SETTING_DATA_BITS}, {"ftdi_sio", 5, 1, UART_SETTING_DATA_BITS},
      {"ftdi_sio", 6, 0, UART_SETTING_DATA_BITS}, {"ftdi_sio", 7, 0, UART_SETTING_UNKNOWN},
      {"ftdi_sio", 8, 2, UART_SETTING_UNKNOWN},   {"cdc_acm", 5, 1, UART_SETTING_STOP_BITS},
      {"cdc_acm", 5, 0, UART_SETTING_UNKNOWN},    {"cdc_acm", 6, 2, UART_SETTING_UNKNOWN},
      {"cdc_acm", 8, 0, UART_SETTING_UNKNOWN},    {"pl2303", 5, 1, UART_SETTING_UNKNOWN},
      {"pl2303", 6, 0, UART_SETTING_UNKNOWN},
  };
  test::PtyPeer peer(kPort);
  for (const Case& c : cases) {  // the pty itself keeps 8 data bits and takes them all
    ASSERT_EQ(UartOpen(kPort, 115200, c.dataBits, 0, c.stopBits), UART_OK) << int{c.dataBits};
    ASSERT_EQ(UartClose(kPort), UART_OK);
  }
  for (const Case& c : cases) {
    test::DeviceTree tree;
    tree.SetDriverOf(peer.SlavePath(), c.driver);
    const std::uint16_t wanted = c.refused == UART_SETTING_UNKNOWN ? UART_OK : UART_ERR_UNSUPPORTED;
    EXPECT_EQ(UartOpen(kPort, 115200, c.dataBits, 0, c.stopBits), wanted)
        << c.driver << " " << int{c.dataBits} << " data, stop code " << int{c.stopBits};
    EXPECT_EQ(UartRefusedSetting(kPort), c.refused) << c.driver;
    UartClose(kPort);
  }
}

// Whatever an earlier program, port number or device left half-sent at the
// adapter ends at the next open's CR and is never joined to its first line.
TEST(UartOpenPosix, EveryOpenEndsWhatWasLeftHalfSentBeforeItsFirstLine) {
  test::PtyPeer peer(kPort);
  setenv("UART_COM6", peer.SlavePath().c_str(), 1);
  ASSERT_EQ(write(peer.Slave(), "LLLL", 4), 4);  // another program, cut off mid-line
  for (const int port : {kPort, kOtherPort, kPort}) {
    ASSERT_EQ(OpenDefault(port), UART_OK);
    ASSERT_EQ(UartWrite(static_cast<std::int8_t>(port), "AFTER", 0), UART_OK);
    ASSERT_EQ(UartClose(port), UART_OK);
    ASSERT_EQ(write(peer.Slave(), "LL", 2), 2);  // and after each close, another cut line
  }
  const std::string wire = "LLLL\rAFTER\rLL\rAFTER\rLL\rAFTER\rLL";
  EXPECT_EQ(peer.Receive(wire.size()), wire);
}

}  // namespace
