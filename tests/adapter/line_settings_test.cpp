/*
 * Checks the termios built from line settings, then the comparison of wanted settings with those a
 * device reports back. The first test walks the full grid of offered values, with Supported as the
 * independent statement of which combinations must build; the second lists values that must be
 * refused. The last alters one built termios in single ways and judges each result both as a
 * serial line and as a pseudo-terminal.
 */
#include "adapter/posix/termios_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "adapter/posix/settings_readback.h"

namespace {

using adapter::BuildTermios;
using adapter::DeviceKind;
using adapter::LineSettings;
using adapter::SettingsTaken;

// Pairs the plain rate with its B constant, since a speed_t need not equal the number of bits per
// second.
struct Baud {
  std::int32_t rate;
  speed_t speed;
};
constexpr Baud kBauds[] = {{9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                           {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};  // data bits 5..8

// Stop-bit code 0 goes with every size, 1 only with 5 data bits and 2 only with 6 to 8. So {8, 1}
// and {5, 2} are refused.
bool Supported(std::uint8_t dataBits, std::uint8_t stopBits) {
  return stopBits == 0 || (stopBits == 1 && dataBits == 5) || (stopBits == 2 && dataBits != 5);
}

TEST(BuildTermios, CarriesEverySettingTheWindowOffersInRawMode) {
  for (const Baud& baud : kBauds) {
    for (std::uint8_t dataBits = 5; dataBits <= 8; ++dataBits) {
      for (std::uint8_t parity = 0; parity <= 2; ++parity) {
        for (std::uint8_t stopBits = 0; stopBits <= 2; ++stopBits) {
          const std::optional<termios> built = BuildTermios({baud.rate, dataBits, parity, stopBits});
          SCOPED_TRACE(testing::Message()
                       << baud.rate << " " << int{dataBits} << " " << int{parity} << " " << int{stopBits});
          // Compares both ways: an unsupported combination that builds fails just as a supported
          // one that does not.
          ASSERT_EQ(built.has_value(), Supported(dataBits, stopBits));
          if (!built) continue;
          EXPECT_EQ(cfgetispeed(&*built), baud.speed);
          EXPECT_EQ(cfgetospeed(&*built), baud.speed);
          EXPECT_EQ(built->c_cflag & CSIZE, kSizes[dataBits - 5]);
          EXPECT_EQ((built->c_cflag & PARENB) != 0, parity != 0);
          // Parity code 1 is odd and 2 is even; both enable PARENB and INPCK, and PARODD alone
          // tells them apart.
          EXPECT_EQ((built->c_cflag & PARODD) != 0, parity == 1);
          EXPECT_EQ((built->c_iflag & INPCK) != 0, parity != 0);
          EXPECT_EQ((built->c_cflag & CSTOPB) != 0, stopBits != 0);
          EXPECT_EQ(built->c_cflag & (CREAD | CLOCAL | HUPCL), tcflag_t{CREAD | CLOCAL | HUPCL});
          EXPECT_EQ(built->c_cflag & CRTSCTS, 0u);
          EXPECT_EQ(built->c_lflag, 0u);  // no ICANON, ECHO, ISIG, IEXTEN
          EXPECT_EQ(built->c_oflag, 0u);  // no OPOST, ONLCR
          EXPECT_EQ(built->c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
          // With VMIN 1 and VTIME 0 a blocking read returns once at least one byte is there, with
          // no timer running.
          EXPECT_EQ(built->c_cc[VMIN], 1);
          EXPECT_EQ(built->c_cc[VTIME], 0);
        }
      }
    }
  }
}

TEST(BuildTermios, RefusesWhatCannotBeSetExactly) {
  // Each row has one fault in an otherwise valid setting. 1200 has a B constant yet is still
  // refused, and 115201 shows that a rate is not rounded to its neighbour.
  const LineSettings refused[] = {
      {1200, 8, 0, 0},   {0, 8, 0, 0},      {-9600, 8, 0, 0},  {115201, 8, 0, 0}, {1000000, 8, 0, 0},
      {115200, 4, 0, 0}, {115200, 9, 0, 0}, {115200, 8, 3, 0}, {115200, 8, 0, 3}, {115200, 8, 0, 1},
      {115200, 6, 0, 1}, {115200, 7, 2, 1}, {115200, 5, 0, 2},
  };
  for (const LineSettings& s : refused) {
    EXPECT_FALSE(BuildTermios(s)) << s.baud << " " << int{s.dataBits} << " " << int{s.parity} << " "
                                  << int{s.stopBits};
  }
}

TEST(SettingsTaken, ForgivesAPtyOnlyItsForcedSizeAndParity) {
  // Five data bits, odd parity and stop code 1 set PARENB, PARODD and CSTOPB and a size other than
  // CS8, so each change below really alters the copy.
  const termios wanted = *BuildTermios({57600, 5, 1, 1});
  const auto changed = [&](auto change) {
    termios actual = wanted;
    change(actual);
    return actual;
  };
  // PARODD is left set here; losing that bit is a separate case, which even a pseudo-terminal is
  // not forgiven.
  const termios ptyForced = changed([](termios& t) { t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8; });
  const termios speedLost = changed([](termios& t) { cfsetspeed(&t, B9600); });
  const termios stopLost = changed([](termios& t) { t.c_cflag &= ~CSTOPB; });
  const termios oddLost = changed([](termios& t) { t.c_cflag &= ~PARODD; });
  const termios echoLeft = changed([](termios& t) { t.c_lflag |= ECHO; });
  const termios flowAdded = changed([](termios& t) { t.c_cflag |= CRTSCTS; });

  struct Case {
    const char* name;
    const termios& actual;
    bool onSerialLine;
    bool onPty;
  };
  const Case cases[] = {
      {"unchanged", wanted, true, true},
      {"size and parity forced", ptyForced, false, true},
      {"speed lost", speedLost, false, false},
      {"stop bits lost", stopLost, false, false},
      {"odd parity lost", oddLost, false, false},
      {"echo left on", echoLeft, false, false},
      {"flow control added", flowAdded, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsTaken(wanted, c.actual, DeviceKind::SerialLine), c.onSerialLine) << c.name;
    EXPECT_EQ(SettingsTaken(wanted, c.actual, DeviceKind::PseudoTerminal), c.onPty) << c.name;
  }
}

}  // namespace
