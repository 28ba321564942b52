/*
 * Opens a tty in raw mode and lets one thread collect what arrives, while the caller writes with
 * Send and looks at or empties the collected bytes with WaitForEnd and Take. Open starts the
 * thread and Close ends it through a flag that the loop checks between short waits. The collected
 * bytes are shared under the mutex; the two flags are atomic.
 */
#include "tests/qemu/gadget_adapter.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

}  // namespace

int GadgetAdapter::Open(const std::string& path, std::chrono::milliseconds wait) {
  Close();
  const Clock::time_point deadline = Clock::now() + wait;
  // Only a path that does not exist yet is tried again; any other error ends the wait at once.
  while ((fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0 && errno == ENOENT &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  if (fd_ < 0) return errno;
  termios raw{};
  ::tcgetattr(fd_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd_, TCSANOW, &raw);
  {
    std::lock_guard lock(mutex_);
    received_.clear();
  }
  stalled_.store(false);
  // Reset before the thread starts, or a reopened adapter's thread would see the last Close and
  // end at once.
  closing_.store(false);
  reader_ = std::thread([this] { ReadUntilClosed(); });
  return 0;
}

void GadgetAdapter::Close() {
  if (fd_ < 0) return;
  closing_.store(true);
  // The thread must have ended before the descriptor is closed, as it still polls and reads it.
  reader_.join();
  ::close(fd_);
  fd_ = -1;
}

void GadgetAdapter::ReadUntilClosed() {
  char chunk[4096];
  while (!closing_.load()) {
    if (stalled_.load()) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    pollfd tty{fd_, POLLIN, 0};
    if (::poll(&tty, 1, 20) <= 0) continue;
    const ssize_t count = (tty.revents & POLLIN) != 0 ? ::read(fd_, chunk, sizeof chunk) : -1;
    if (count <= 0) {  // hung up or failed: wait for Close
      std::this_thread::sleep_for(20ms);
      continue;
    }
    std::lock_guard lock(mutex_);
    received_.append(chunk, static_cast<std::size_t>(count));
  }
}

bool GadgetAdapter::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string GadgetAdapter::Take() {
  std::lock_guard lock(mutex_);
  std::string taken;
  taken.swap(received_);
  return taken;
}

bool GadgetAdapter::WaitForEnd(std::string_view end, std::chrono::milliseconds wait) {
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // The bytes stay collected until Take.
      if (received_.ends_with(end)) return true;
    }
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}
