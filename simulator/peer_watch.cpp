#include "simulator/peer_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace simulator {
namespace {

namespace fs = std::filesystem;

bool IsProcessNumber(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Descriptors of `path` that other processes hold, as /proc shows them (only
// those of processes this one may look into: its user's, or all for root).
long HeldByOthers(const std::string& path) {
  const std::string self = std::to_string(getpid());
  long held = 0;
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (!IsProcessNumber(pid) || pid == self) continue;
    std::error_code unreadable;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      if (fs::read_symlink(fd.path(), gone) == path) ++held;
    }
  }
  return held;
}

}  // namespace

PeerWatch::PeerWatch(const std::string& slavePath)
    : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), slavePath_(slavePath) {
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
    for (ssize_t at = 0; at < count;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_OPEN) ++openCount_;
      if (event.mask & IN_CLOSE) openCount_ = HeldByOthers(slavePath_);
      // Events were lost, and with them the count: feeding on is the side that loses no line.
      if (event.mask & IN_Q_OVERFLOW) openCount_ = std::max(openCount_, 1L);
    }
  }
}

}  // namespace simulator
