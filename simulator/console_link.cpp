#include "simulator/console_link.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace simulator {
namespace {

constexpr char kLineTerminator = '\r';
// Written bytes kept for TakeBackUnread: more than a pty holds unread.
constexpr std::size_t kKeptWritten = 64 * 1024;
constexpr std::size_t kCompactThreshold = 2 * kKeptWritten;
// How long bytes on their way into the slave's input may still take to get there.
constexpr int kStragglerMs = 50;
// One read's worth; also the framer's bound, which one packet can never fill.
constexpr std::size_t kPacketBytes = 4096;

using Clock = std::chrono::steady_clock;

}  // namespace

ConsoleLink::ConsoleLink(int master) : master_(master), framer_(kPacketBytes) {
  int on = 1;
  // Packet mode must be on before the first read, because TakePacket() takes every first byte as
  // status.
  if (ioctl(master_, TIOCPKT, &on) != 0) throw std::system_error(errno, std::generic_category(), "TIOCPKT");
}

void ConsoleLink::QueueLine(std::string_view line) {
  QueueBytes(line);
  output_.push_back(kLineTerminator);
}

void ConsoleLink::QueueBytes(std::string_view bytes) {
  if (written_ >= kCompactThreshold) {
    output_.erase(0, written_ - kKeptWritten);
    written_ = kKeptWritten;
  }
  output_.append(bytes);
}

bool ConsoleLink::Flush() {
  while (WantsWrite()) {
    const ssize_t count = write(master_, output_.data() + written_, QueuedBytes());
    if (count > 0) {
      written_ += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      return true;  // the pty is full: the rest goes when it polls writable
    } else {
      return false;
    }
  }
  return true;
}

bool ConsoleLink::FlushAll(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Flush() && WantsWrite()) {
    // Rounded up: 0.4 ms left waits 1 ms, where truncating to 0 would give up before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd master{master_, POLLOUT, 0};
    if (poll(&master, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return !WantsWrite();
}

namespace {

// Reads and drops what waits in the slave's input, with what is still on its
// way there; returns how many bytes that was.
std::size_t DrainInput(int slave) {
  std::size_t drained = 0;
  std::array<char, kPacketBytes> bytes;
  for (;;) {
    const ssize_t count = read(slave, bytes.data(), bytes.size());
    if (count > 0) {
      drained += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    pollfd input{slave, POLLIN, 0};
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || poll(&input, 1, kStragglerMs) <= 0) return drained;
  }
}

}  // namespace

std::size_t ConsoleLink::TakeBackUnread(int slave) {
  const std::size_t unread = std::min(DrainInput(slave), written_);
  std::size_t from = written_ - unread;
  while (from > 0 && output_[from - 1] != kLineTerminator) --from;  // the whole line it begins in
  const std::size_t takenBack = written_ - from;
  written_ = from;
  return takenBack;
}

ConsoleLink::Received ConsoleLink::Receive() {
  Received received;
  std::array<char, kPacketBytes> packet;
  for (;;) {
    const ssize_t count = read(master_, packet.data(), packet.size());
    if (count > 0) {
      TakePacket({packet.data(), static_cast<std::size_t>(count)});
      MoveLines(received.lines);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN only means drained for now; lines gathered before a failure are still returned with
      // hungUp set.
      received.hungUp = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
  }
  return received;
}

// In packet mode every read starts with one status byte: TIOCPKT_DATA (0)
// before data, else flags of what happened on the slave side.
void ConsoleLink::TakePacket(std::string_view packet) {
  // Receive() passes only non-empty packets, so front() exists.
  const auto status = static_cast<unsigned char>(packet.front());
  if (status == TIOCPKT_DATA) {
    framer_.Feed(packet.substr(1));
  } else if (status & TIOCPKT_FLUSHREAD) {
    ++inputFlushes_;
  }
}

void ConsoleLink::MoveLines(std::vector<std::string>& lines) {
  for (auto line = framer_.Front(); line; framer_.PopFront(), line = framer_.Front())
    lines.emplace_back(*line);
}

}  // namespace simulator
