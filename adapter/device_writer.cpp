/*
 * Pushes bytes out to a non-blocking terminal and clears its output queue ahead of a close.
 * WriteAll writes first and calls WaitWritable only when the terminal takes nothing. The deadline
 * is fixed once on the steady clock, so repeated waits draw on one budget instead of starting
 * afresh.
 */
#include "adapter/device_writer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.3 ms left becomes 1 and not 0, which WaitWritable takes as expired. A past
// deadline gives 0, since poll would take a negative number as no limit.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for room in the output buffer until the deadline.
DeviceStatus WaitWritable(int fd, Clock::time_point deadline) {
  const int wait = MillisecondsUntil(deadline);
  if (wait == 0) return DeviceStatus::TimedOut;
  pollfd device{fd, POLLOUT, 0};
  // An interrupted poll leaves revents at 0 and falls through to Ok, so WriteAll simply tries its
  // write again.
  if (::poll(&device, 1, wait) < 0 && errno != EINTR) return DeviceStatus::Failed;
  if (device.revents & (POLLHUP | POLLERR)) return DeviceStatus::Disconnected;
  if (device.revents & POLLNVAL) return DeviceStatus::Failed;
  return DeviceStatus::Ok;
}

}  // namespace

DeviceStatus WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return ErrnoMeansHangUp(errno) ? DeviceStatus::Disconnected : DeviceStatus::Failed;
    }
    const DeviceStatus wait = WaitWritable(fd, deadline);
    if (wait != DeviceStatus::Ok) return wait;
  }
  return DeviceStatus::Ok;
}

void SettleOutput(int fd, std::chrono::milliseconds timeout) {
  constexpr auto kStep = std::chrono::milliseconds(2);
  const Clock::time_point deadline = Clock::now() + timeout;
  int unsent = 0;
  // A failing ioctl ends the loop at once: a terminal that cannot report its queue is flushed
  // without any wait.
  while (::ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(kStep);
  }
  ::tcflush(fd, TCOFLUSH);
}

}  // namespace adapter
