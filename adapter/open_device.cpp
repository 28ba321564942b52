/*
 * Opens a path as a locked, configured terminal and hands over the descriptor only when every step
 * has passed. The first step to fail decides the code returned. The caller's device is assigned
 * last, so a failure leaves it untouched.
 */
#include "adapter/open_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>

#include <cerrno>

#include "adapter/settings_readback.h"
#include "adapter/uart.h"

namespace adapter {
namespace {

std::uint16_t CodeOfOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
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

std::uint16_t ApplySettings(int fd, const termios& wanted) {
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    return errno == EINVAL ? UART_ERR_UNSUPPORTED : UART_ERR_IO;
  }
  termios actual{};
  if (::tcgetattr(fd, &actual) != 0) return UART_ERR_IO;
  // tcsetattr reports success when it could make any of the requested changes, so only the
  // comparison with what tcgetattr returns shows whether all of them were taken.
  return SettingsTaken(wanted, actual, DeviceKindOf(fd)) ? UART_OK : UART_ERR_UNSUPPORTED;
}

std::uint16_t TakeExclusively(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return UART_OK;
  return errno == EWOULDBLOCK ? UART_ERR_BUSY : UART_ERR_IO;
}

}  // namespace

std::uint16_t OpenSerialDevice(const std::string& path, const LineSettings& settings, UniqueFd& device) {
  const std::optional<termios> wanted = BuildTermios(settings);
  if (!wanted) return UART_ERR_UNSUPPORTED;

  UniqueFd opened(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.Valid()) return CodeOfOpenError(errno);
  if (!::isatty(opened.Get())) return UART_ERR_NO_DEVICE;

  // The lock comes before the settings: changing the speed first would disturb a line that another
  // holder of the lock is using.
  std::uint16_t code = TakeExclusively(opened.Get());
  if (code == UART_OK) code = ApplySettings(opened.Get(), *wanted);
  if (code != UART_OK) return code;
  // Flushing after the settings are applied also removes bytes received at the previous speed.
  if (::tcflush(opened.Get(), TCIOFLUSH) != 0) return UART_ERR_IO;
  device = std::move(opened);
  return UART_OK;
}

}  // namespace adapter
