// Opening a terminal as a serial line:
//   - Settings BuildTermios refuses are refused before the device is touched.
//   - O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC; a path that is not a terminal, or
//     is a pty master, is UART_ERR_NO_DEVICE.
//   - Exclusive: flock(LOCK_EX|LOCK_NB), which holds against root, against
//     other programs that lock the device and against a second open of the
//     same device in this process, under any port number (UART_ERR_BUSY).
//     TIOCEXCL is not used: it would outlive a crash on a pty that the
//     simulator keeps open, and root ignores it anyway.
//   - A pty slave is asked for what it keeps (AsKeptBy): glibc's tcsetattr
//     fails with EINVAL when the kernel replaced part of a request and
//     nothing else changed, so asking a pty for 7 data bits would succeed or
//     fail by what was set before.
//   - The settings are read back after tcsetattr and refused
//     (UART_ERR_UNSUPPORTED) unless the device took them (SettingsTaken).
//   - Settings a driver is known to take and read back as asked while it
//     programs the device otherwise are refused too (DriverWouldMisprogram),
//     the driver found through sysfs for the open device.
//   - A device whose last close is still under way here (its driver holds
//     the close, ReleaseDescriptor) is UART_ERR_CLOSING after kReleaseWait:
//     the kernel would hold the open until the driver lets go, and the lock
//     that close still holds would answer busy as if another program had it.
//   - Input from before the open is discarded, so none of it is read. Output
//     is left alone: on a pty it may be the rest of a line the adapter has
//     begun to read.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "adapter/posix/descriptor_release.h"
#include "adapter/posix/posix_device.h"
#include "adapter/posix/sysfs_devices.h"
#include "adapter/posix/settings_readback.h"
#include "adapter/posix/termios_settings.h"
#include "adapter/serial_device.h"
#include "adapter/uart.h"

namespace adapter {
namespace {

std::uint16_t CodeOfOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return UART_ERR_NO_DEVICE;
    case EACCES:
    case EPERM:
    case EROFS:
      return UART_ERR_PERMISSION;
    case EBUSY:
      return UART_ERR_BUSY;
    default:
      return UART_ERR_IO;
  }
}

// A terminal that can carry a serial line: not a pty master, which opening
// /dev/ptmx would make (a new pty with nobody at its far end).
bool IsSerialTerminal(int fd) {
  unsigned int ptyNumber = 0;
  return ::isatty(fd) && ::ioctl(fd, TIOCGPTN, &ptyNumber) != 0;
}

std::uint16_t ApplySettings(int fd, const termios& requested, std::uint16_t& refused) {
  const termios wanted = AsKeptBy(requested, DeviceKindOf(fd));
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    return errno == EINVAL ? UART_ERR_UNSUPPORTED : UART_ERR_IO;
  }
  termios actual{};
  if (::tcgetattr(fd, &actual) != 0) return UART_ERR_IO;
  if (SettingsTaken(wanted, actual, DeviceKindOf(fd))) return UART_OK;
  refused = SettingNotTaken(wanted, actual, DeviceKindOf(fd));
  return UART_ERR_UNSUPPORTED;
}

// The setting (UART_SETTING_*) that `driver` takes and reads back as asked
// while it programs the device otherwise, if any:
//   - ftdi_sio, 5 or 6 data bits: the chip gets 8 (with 5: and 2 stop bits),
//     or they are refused, by kernel version;
//   - cdc_acm, 1.5 stop bits: the line coding it sends says 2.
std::optional<std::uint16_t> DriverWouldMisprogram(const std::string& driver, const LineSettings& settings) {
  if (driver == "ftdi_sio" && settings.dataBits < 7) return UART_SETTING_DATA_BITS;
  if (driver == "cdc_acm" && settings.stopBits == 1) return UART_SETTING_STOP_BITS;
  return std::nullopt;
}

std::uint16_t TakeExclusively(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return UART_OK;
  return errno == EWOULDBLOCK ? UART_ERR_BUSY : UART_ERR_IO;
}

std::uint16_t OpenTerminal(const std::string& path, const LineSettings& settings, const termios& wanted,
                           UniqueFd& terminal, std::uint16_t& refused) {
  const std::optional<FileIdentity> file = IdentityOf(path);
  if (file && !WaitUntilReleased(*file)) return UART_ERR_CLOSING;
  UniqueFd opened(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.Valid()) return CodeOfOpenError(errno);
  if (!IsSerialTerminal(opened.Get())) return UART_ERR_NO_DEVICE;

  std::uint16_t code = TakeExclusively(opened.Get());
  const std::optional<std::uint16_t> misprogrammed =
      code == UART_OK ? DriverWouldMisprogram(DriverOf(opened.Get()), settings) : std::nullopt;
  if (misprogrammed) {
    refused = *misprogrammed;
    code = UART_ERR_UNSUPPORTED;
  }
  if (code == UART_OK) code = ApplySettings(opened.Get(), wanted, refused);
  if (code != UART_OK) return code;
  if (::tcflush(opened.Get(), TCIFLUSH) != 0) return UART_ERR_IO;
  terminal = std::move(opened);
  return UART_OK;
}

}  // namespace

std::optional<std::chrono::milliseconds> ClosingLeft(const std::string& path) {
  const std::optional<FileIdentity> file = IdentityOf(path);
  return file ? ReleaseLeft(*file) : std::chrono::milliseconds::zero();
}

std::uint16_t OpenSerialDevice(const std::string& path, const LineSettings& settings,
                               std::unique_ptr<SerialDevice>& opened, std::uint16_t& refused) {
  const std::optional<termios> wanted = BuildTermios(settings);
  if (!wanted) return UART_ERR_UNSUPPORTED;

  UniqueFd terminal;
  const std::uint16_t code = OpenTerminal(path, settings, *wanted, terminal, refused);
  if (code != UART_OK) return code;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return UART_ERR_IO;
  const DeviceKind kind = DeviceKindOf(terminal.Get());
  opened = std::make_unique<PosixSerialDevice>(std::move(terminal), kind, UniqueFd(wake[0]), UniqueFd(wake[1]));
  return UART_OK;
}

}  // namespace adapter
