/*
 * Judges whether a terminal kept the line settings asked of it, allowing for what a pty slave
 * overrides. The DeviceKind selects which control flags SettingsTaken and SettingNotTaken compare,
 * and AsKeptBy applies the same override to a wanted termios.
 */
#include "adapter/posix/settings_readback.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "adapter/uart.h"

namespace adapter {
namespace {

// Unix98 pty slaves use majors 136..143 (UNIX98_PTY_SLAVE_MAJOR and the following seven).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

constexpr tcflag_t kKeptByEveryDevice = CREAD | CLOCAL | HUPCL | CRTSCTS | CSTOPB | PARODD;
constexpr tcflag_t kForcedOnPty = CSIZE | PARENB;

}  // namespace

DeviceKind DeviceKindOf(int fd) {
  struct stat status {};
  // A descriptor that cannot be examined, or is no character device, gets the stricter SerialLine
  // comparison.
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return DeviceKind::SerialLine;
  const unsigned deviceMajor = major(status.st_rdev);
  const bool ptySlave = deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor;
  return ptySlave ? DeviceKind::PseudoTerminal : DeviceKind::SerialLine;
}

bool SettingsTaken(const termios& wanted, const termios& actual, DeviceKind kind) {
  const tcflag_t compared =
      kind == DeviceKind::PseudoTerminal ? kKeptByEveryDevice : kKeptByEveryDevice | kForcedOnPty;
  return cfgetispeed(&actual) == cfgetispeed(&wanted) && cfgetospeed(&actual) == cfgetospeed(&wanted) &&
         actual.c_iflag == wanted.c_iflag && actual.c_oflag == wanted.c_oflag &&
         actual.c_lflag == wanted.c_lflag && (actual.c_cflag & compared) == (wanted.c_cflag & compared) &&
         actual.c_cc[VMIN] == wanted.c_cc[VMIN] && actual.c_cc[VTIME] == wanted.c_cc[VTIME];
}

std::uint16_t SettingNotTaken(const termios& wanted, const termios& actual, DeviceKind kind) {
  const auto differs = [&](tcflag_t flags) { return (actual.c_cflag & flags) != (wanted.c_cflag & flags); };
  const bool serialLine = kind == DeviceKind::SerialLine;
  // The first difference in this order wins: if speed and parity both differ, the speed is
  // reported.
  if (cfgetispeed(&actual) != cfgetispeed(&wanted) || cfgetospeed(&actual) != cfgetospeed(&wanted)) {
    return UART_SETTING_BAUD;
  }
  if (serialLine && differs(CSIZE)) return UART_SETTING_DATA_BITS;
  // PARODD counts on a pty too, so odd parity read back without PARODD is reported there, while a
  // lost PARENB alone is not.
  if (differs(PARODD) || (serialLine && differs(PARENB))) return UART_SETTING_PARITY;
  if (differs(CSTOPB)) return UART_SETTING_STOP_BITS;
  return UART_SETTING_UNKNOWN;
}

termios AsKeptBy(const termios& wanted, DeviceKind kind) {
  termios kept = wanted;
  // CSIZE is a field of several bits, so it is cleared whole before CS8 goes in.
  if (kind == DeviceKind::PseudoTerminal) kept.c_cflag = (kept.c_cflag & ~kForcedOnPty) | CS8;
  return kept;
}

}  // namespace adapter
