#include "adapter/posix/device_changes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace adapter {
namespace {

constexpr const char* kWatchedFolders[] = {"/dev", "/dev/serial", "/dev/serial/by-id", "/sys/class/tty"};
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

DeviceChanges::DeviceChanges(std::string root)
    : root_(std::move(root)), events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  Watch();
}

void DeviceChanges::Watch() {
  if (!events_.Valid()) return;
  for (const char* folder : kWatchedFolders) {
    ::inotify_add_watch(events_.Get(), (root_ + folder).c_str(), kChanges | IN_ONLYDIR);  // absent: nothing to watch
  }
}

bool DeviceChanges::TakeEvents() {
  alignas(inotify_event) std::array<char, 4096> buffer;
  bool any = false;
  for (;;) {
    const ssize_t count = ::read(events_.Get(), buffer.data(), buffer.size());
    if (count > 0) {
      any = true;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return any;  // EAGAIN: all taken (an overflow is an event too)
    }
  }
}

bool DeviceChanges::ChangedSinceAsked() {
  if (!events_.Valid()) return true;
  const bool firstAsked = !std::exchange(asked_, true);
  if (!TakeEvents() && !firstAsked) return false;
  Watch();  // before the search that follows: a change after it is an event again
  return true;
}

}  // namespace adapter
