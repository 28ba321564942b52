#include "tests/worker/line_feeder.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/worker/numbered_lines.h"

namespace {
constexpr int kRoomWaitMs = 20;  // between checks of the stop request while the pty is full
}

LineFeeder::LineFeeder(int master, int linesPerBurst, std::chrono::microseconds pause)
    : master_(master), linesPerBurst_(linesPerBurst), pause_(pause), thread_([this] { Run(); }) {}

LineFeeder::~LineFeeder() {
  stop_ = true;
  thread_.join();
}

void LineFeeder::Run() {
  std::uint64_t next = 0;
  while (!stop_) {
    for (int i = 0; i < linesPerBurst_; ++i, ++next) {
      if (!WriteAll(NumberedLine(next) + '\r')) return;
      sent_ = next + 1;
    }
    std::this_thread::sleep_for(pause_);
  }
}

// False when the master failed or a stop was requested before every byte went out.
bool LineFeeder::WriteAll(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(master_, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (stop_) return false;
      pollfd room{master_, POLLOUT, 0};
      poll(&room, 1, kRoomWaitMs);
    } else {
      return false;
    }
  }
  return true;
}
