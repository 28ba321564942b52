// Opening ports through the library: what only Linux has (device paths,
// permissions, flock held by another program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "adapter/posix/unique_fd.h"
#include "adapter/uart.h"
#include "tests/adapter/device_tree.h"
#include "tests/adapter/pty_peer.h"

namespace {

constexpr int kPort = 3;
constexpr int kOtherPort = 6;

std::uint16_t OpenDefault(int port) { return UartOpen(static_cast<std::int8_t>(port), 115200, 8, 0, 0); }

// What UartDescribePort tells of a port, its texts read whole: asked once
// with no room, then again with room for the lengths it gave.
struct Description {
  UartPortFacts facts{};
  std::string path;
  std::string name;
};
Description Describe(int port, std::uint8_t which) {
  Description described;
  EXPECT_EQ(UartDescribePort(static_cast<std::int8_t>(port), which, &described.facts, nullptr, 0, nullptr, 0), UART_OK);
  std::string path(described.facts.pathLength + 1, '?');
  std::string name(described.facts.nameLength + 1, '?');
  EXPECT_EQ(UartDescribePort(static_cast<std::int8_t>(port), which, &described.facts, path.data(),
                             static_cast<std::uint16_t>(path.size()), name.data(), static_cast<std::uint16_t>(name.size())),
            UART_OK);
  described.path = path.c_str();
  described.name = name.c_str();
  return described;
}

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

// The device the last open tried stays what it told, whatever changed since:
// a device that vanished and came back under another name is not mistaken for it.
TEST(UartOpenPosix, TellsTheDeviceTheLastOpenTriedBesideTheOneAnOpenWouldTakeNow) {
  unsetenv("UART_COM1");
  test::DeviceTree tree;
  EXPECT_EQ(Describe(1, UART_DESCRIBE_LAST_OPEN).facts.chosenBy, UART_CHOSEN_NOT_YET);
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");  // in sysfs, gone from /dev
  tree.AddById("usb-Example_CAN_A-if00-port0", "ttyUSB0");
  EXPECT_EQ(OpenDefault(1), UART_ERR_NO_DEVICE);
  std::filesystem::remove_all(tree.Root() / "sys/class/tty/ttyUSB0");
  std::filesystem::remove(tree.Root() / "dev/serial/by-id/usb-Example_CAN_A-if00-port0");
  tree.AddTty("ttyUSB1", "usb-serial", "ftdi_sio");
  tree.AddTty("ttyUSB2", "usb-serial", "ftdi_sio");

  const Description tried = Describe(1, UART_DESCRIBE_LAST_OPEN);
  EXPECT_EQ(tried.path, tree.Root().string() + "/dev/ttyUSB0");
  EXPECT_EQ(tried.name, "usb-Example_CAN_A-if00-port0");
  EXPECT_EQ(tried.facts.found, 1);
  EXPECT_EQ(tried.facts.chosenBy, UART_CHOSEN_BY_SEARCH);
  EXPECT_EQ(tried.facts.refusedBy, UART_REFUSED_BY_NOBODY);
  const Description now = Describe(1, UART_DESCRIBE_NOW);
  EXPECT_EQ(now.path, tree.Root().string() + "/dev/ttyUSB1");
  EXPECT_EQ(now.name, "");
  EXPECT_EQ(now.facts.found, 2);
}

// Queries share one search until a device comes or goes: a query a moment
// after a plug tells the device plugged in, as an open takes it.
TEST(UartOpenPosix, AQueryAfterAPlugTellsTheDeviceAnOpenTakes) {
  test::PtyPeer peer(kPort);
  unsetenv("UART_COM1");
  test::DeviceTree tree;
  EXPECT_EQ(Describe(1, UART_DESCRIBE_NOW).facts.found, 0);
  tree.AddTty("ttyUSB0", "usb-serial", "ftdi_sio");
  const std::string device = tree.Root().string() + "/dev/ttyUSB0";
  ASSERT_EQ(symlink(peer.SlavePath().c_str(), device.c_str()), 0);
  const Description now = Describe(1, UART_DESCRIBE_NOW);  // asked a moment after the first
  EXPECT_EQ(now.facts.found, 1);
  EXPECT_EQ(now.path, device);
  ASSERT_EQ(OpenDefault(1), UART_OK);
  EXPECT_EQ(Describe(1, UART_DESCRIBE_LAST_OPEN).path, device);
  EXPECT_EQ(UartClose(1), UART_OK);
}

// A path of any length is told whole to a caller that gives it room; a short
// buffer gets its first characters, NUL-terminated, and the full length.
TEST(UartOpenPosix, TellsALongPathWholeAndItsLengthWhereTheBufferIsShort) {
  const std::string path = "/nonexistent/" + std::string(300, 'd') + "/ttyUSB0";
  setenv("UART_COM1", path.c_str(), 1);
  EXPECT_EQ(OpenDefault(1), UART_ERR_NO_DEVICE);
  const Description tried = Describe(1, UART_DESCRIBE_LAST_OPEN);
  EXPECT_EQ(tried.path, path);
  EXPECT_EQ(tried.facts.pathLength, path.size());
  EXPECT_EQ(tried.facts.chosenBy, UART_CHOSEN_BY_VARIABLE);
  char shortBuffer[16];
  UartPortFacts facts{};
  EXPECT_EQ(UartDescribePort(1, UART_DESCRIBE_NOW, &facts, shortBuffer, sizeof shortBuffer, nullptr, 0), UART_OK);
  EXPECT_EQ(std::string(shortBuffer), path.substr(0, sizeof shortBuffer - 1));
  EXPECT_EQ(facts.pathLength, path.size());
  unsetenv("UART_COM1");
}

TEST(UartOpenPosix, DescribePortRefusesWhatItCannotAnswer) {
  UartPortFacts facts{};
  char text[8];
  const struct {
    const char* what;
    int port;
    std::uint8_t which;
    UartPortFacts* facts;
    char* path;
    std::uint16_t pathSize;
    char* name;
    std::uint16_t nameSize;
    std::uint16_t code;
  } cases[] = {
      {"port 0", 0, UART_DESCRIBE_NOW, &facts, text, sizeof text, text, sizeof text, UART_ERR_PORT_RANGE},
      {"port 10", 10, UART_DESCRIBE_NOW, &facts, text, sizeof text, text, sizeof text, UART_ERR_PORT_RANGE},
      {"no facts", 1, UART_DESCRIBE_NOW, nullptr, text, sizeof text, text, sizeof text, UART_ERR_ARGUMENT},
      {"a null path with room", 1, UART_DESCRIBE_NOW, &facts, nullptr, 8, text, sizeof text, UART_ERR_ARGUMENT},
      {"a null name with room", 1, UART_DESCRIBE_NOW, &facts, text, sizeof text, nullptr, 8, UART_ERR_ARGUMENT},
      {"another question", 1, 2, &facts, text, sizeof text, text, sizeof text, UART_ERR_ARGUMENT},
      {"no room asked for", 1, UART_DESCRIBE_LAST_OPEN, &facts, nullptr, 0, nullptr, 0, UART_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UartDescribePort(static_cast<std::int8_t>(c.port), c.which, c.facts, c.path, c.pathSize, c.name,
                               c.nameSize),
              c.code)
        << c.what;
  }
}

// Settings no device can take are the library's refusal, before any device is touched.
TEST(UartOpenPosix, TellsWhetherTheLibraryOrTheDeviceRefusedTheSettings) {
  setenv("UART_COM1", "/nonexistent/ttyUSB7", 1);  // never reached
  EXPECT_EQ(UartOpen(1, 115200, 8, 0, 1), UART_ERR_UNSUPPORTED);
  EXPECT_EQ(Describe(1, UART_DESCRIBE_LAST_OPEN).facts.refusedBy, UART_REFUSED_BY_LIBRARY);
  EXPECT_EQ(UartOpen(1, 115200, 8, 0, 0), UART_ERR_NO_DEVICE);
  EXPECT_EQ(Describe(1, UART_DESCRIBE_LAST_OPEN).facts.refusedBy, UART_REFUSED_BY_NOBODY);
  unsetenv("UART_COM1");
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
    EXPECT_EQ(Describe(kPort, UART_DESCRIBE_LAST_OPEN).facts.refusedBy,
              wanted == UART_OK ? UART_REFUSED_BY_NOBODY : UART_REFUSED_BY_DEVICE)
        << c.driver;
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
