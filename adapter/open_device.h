#pragma once

#include <cstdint>
#include <string>

#include "adapter/line_settings.h"
#include "adapter/unique_fd.h"

namespace adapter {

// Opens `path` as a serial line with `settings` and gives UART_OK with the
// open descriptor in `device`, or a code (uart.h) with `device` left empty.
//   - Settings BuildTermios refuses are refused before the device is touched.
//   - O_RDWR|O_NOCTTY|O_NONBLOCK|O_CLOEXEC; a path that is not a terminal is
//     UART_ERR_NO_DEVICE.
//   - Exclusive: flock(LOCK_EX|LOCK_NB), which holds against root, against
//     other programs that lock the device and against a second open of the
//     same device in this process, under any port number (UART_ERR_BUSY).
//     TIOCEXCL is not used: it would outlive a crash on a pty that the
//     simulator keeps open, and root ignores it anyway.
//   - The settings are read back after tcsetattr and refused
//     (UART_ERR_UNSUPPORTED) unless the device took them (SettingsTaken).
//   - Both directions are flushed, so nothing from before the open is read.
std::uint16_t OpenSerialDevice(const std::string& path, const LineSettings& settings, UniqueFd& device);

}  // namespace adapter
