#pragma once

#include <cstddef>

#include "adapter/device_status.h"
#include "adapter/line_framer.h"

namespace adapter {

// Reads, without waiting, what the device (non-blocking, VMIN 1) has received,
// at most `limit` bytes, and feeds it to `framer`.
// Disconnected when the device hung up (POLLHUP/POLLERR, a read of 0, EIO,
// ENXIO, ENODEV); bytes that arrived before the hang-up are still fed. One
// zero-timeout poll when nothing waits: no loop, no wait.
DeviceStatus DrainDevice(int fd, LineFramer& framer, std::size_t limit);

}  // namespace adapter
