#pragma once

#include <string>

#include "adapter/posix/unique_fd.h"

namespace adapter {

// Whether a serial device may have come or gone, on the kernel's word: an
// inotify watch on the folders the device search reads under `root` (its
// /dev, /dev/serial, /dev/serial/by-id and /sys/class/tty). devtmpfs creates
// and removes a tty's node in /dev as the kernel adds and deletes the device,
// and udev its by-id links; the kernel's sysfs tells inotify nothing, but the
// trees tests make under UART_DEVICE_ROOT do. An unprivileged user may watch
// all of them. Each check costs one read that finds nothing.
class DeviceChanges {
 public:
  explicit DeviceChanges(std::string root);

  // Whether something changed since the last call; true at the first call,
  // and at every call where no watch could be set up (no inotify to be had).
  bool ChangedSinceAsked();

 private:
  // Watches the folders that exist now (one made since is watched from then on).
  void Watch();
  // Takes the events that wait; whether there were any.
  bool TakeEvents();

  std::string root_;
  UniqueFd events_;
  bool asked_ = false;
};

}  // namespace adapter
