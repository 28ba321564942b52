#pragma once

#include <cerrno>

namespace adapter {

// Outcome of one transfer with the device.
enum class DeviceStatus {
  Ok,
  Disconnected,  // hung up: USB adapter unplugged, pty master closed
  TimedOut,      // the device took no more output within the allowed wait
  Failed,        // any other error
};

// The errors a terminal gives once its device has gone.
inline bool ErrnoMeansHangUp(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace adapter
