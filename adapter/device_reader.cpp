/*
 * Moves bytes the terminal has already received into a LineFramer. A zero-timeout poll in
 * DrainDevice decides whether ReadUntilEmpty runs at all; its loop then ends at an empty buffer,
 * the limit or an error. The hang-up flags from that same poll are judged only after the reads, so
 * pending input reaches the framer first.
 */
#include "adapter/device_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace adapter {
namespace {

DeviceStatus ReadUntilEmpty(int fd, LineFramer& framer, std::size_t limit) {
  std::array<char, 4096> chunk;
  std::size_t total = 0;
  while (total < limit) {
    // Capping each request by what is left keeps the total within the limit: with a limit of 5000,
    // a full first read of 4096 leaves at most 904 for the second.
    const ssize_t count = ::read(fd, chunk.data(), std::min(chunk.size(), limit - total));
    if (count > 0) {
      framer.Feed({chunk.data(), static_cast<std::size_t>(count)});
      total += static_cast<std::size_t>(count);
    } else if (count == 0) {
      return DeviceStatus::Disconnected;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return DeviceStatus::Ok;
    } else if (errno != EINTR) {
      return ErrnoMeansHangUp(errno) ? DeviceStatus::Disconnected : DeviceStatus::Failed;
    }
  }
  return DeviceStatus::Ok;
}

}  // namespace

DeviceStatus DrainDevice(int fd, LineFramer& framer, std::size_t limit) {
  pollfd device{fd, POLLIN, 0};
  if (::poll(&device, 1, 0) < 0) return errno == EINTR ? DeviceStatus::Ok : DeviceStatus::Failed;
  if (device.revents & POLLNVAL) return DeviceStatus::Failed;
  if (device.revents & POLLIN) {
    const DeviceStatus status = ReadUntilEmpty(fd, framer, limit);
    if (status != DeviceStatus::Ok) return status;
  }
  return device.revents & (POLLHUP | POLLERR) ? DeviceStatus::Disconnected : DeviceStatus::Ok;
}

}  // namespace adapter
