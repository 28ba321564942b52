/*
 * Turns inotify's open and close events on the pty slave into a running count. The constructor
 * sets up a non-blocking descriptor and its watch; Update() then drains whatever has queued.
 */
#include "simulator/peer_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace simulator {

PeerWatch::PeerWatch(const std::string& slavePath)
    : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!events_.Valid()) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  if (inotify_add_watch(events_.Get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0)
    throw std::system_error(errno, std::generic_category(), "inotify_add_watch " + slavePath);
}

void PeerWatch::Update() {
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t count = read(events_.Get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // EAGAIN: all taken
    // Records vary in length, a 16-byte header plus event.len bytes: three with len 0 give count
    // 48 and start at 0, 16 and 32.
    for (ssize_t at = 0; at < count;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_OPEN) ++openCount_;
      // Closing a descriptor opened before the watch has no counted open: without the floor, 0
      // would become -1 and hide the next open.
      if (event.mask & IN_CLOSE) openCount_ = std::max(openCount_ - 1, 0L);
      // Events were lost, and with them the count: feeding on is the side that loses no line.
      if (event.mask & IN_Q_OVERFLOW) openCount_ = std::max(openCount_, 1L);
    }
  }
}

}  // namespace simulator
