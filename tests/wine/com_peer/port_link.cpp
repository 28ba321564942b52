#include "tests/wine/com_peer/port_link.h"

#include <poll.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Points `link` at `target`, replacing what it pointed at in one step.
void PointLink(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  ::unlink(fresh.c_str());
  if (::symlink(target.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "link " + link);
  }
}

}  // namespace

PortLink::PortLink(std::string linkPath) : linkPath_(std::move(linkPath)) { Renew(); }

PortLink::~PortLink() {
  StopLoopback();
  ::unlink(linkPath_.c_str());
}

int PortLink::Renew() {
  HangUp();
  pty_ = std::make_unique<simulator::PseudoTerminal>();
  PointLink(linkPath_, pty_->SlavePath());
  return ++generation_;
}

void PortLink::HangUp() {
  StopLoopback();
  pty_.reset();
}

bool PortLink::Send(std::string_view bytes) {
  if (!pty_) return false;
  const Clock::time_point deadline = Clock::now() + 10s;
  while (!bytes.empty()) {
    const ssize_t count = ::write(pty_->Master(), bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno != EAGAIN && errno != EINTR) return false;
    pollfd master{pty_->Master(), POLLOUT, 0};
    if (::poll(&master, 1, MillisecondsLeft(deadline)) == 0) return false;
  }
  return true;
}

std::string PortLink::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  std::string received;
  if (!pty_) return received;
  const Clock::time_point deadline = Clock::now() + timeout;
  char chunk[4096];
  while (received.size() < count) {
    pollfd master{pty_->Master(), POLLIN, 0};
    if (::poll(&master, 1, MillisecondsLeft(deadline)) <= 0) break;
    const ssize_t got = ::read(pty_->Master(), chunk, std::min(sizeof chunk, count - received.size()));
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
  }
  return received;
}

bool PortLink::WaitSlaveInput(std::size_t count, std::chrono::milliseconds timeout) {
  if (!pty_) return false;
  const Clock::time_point deadline = Clock::now() + timeout;
  int queued = 0;
  while (::ioctl(pty_->Slave(), FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return static_cast<std::size_t>(queued) >= count;
}

bool PortLink::Settings(termios& settings) const {
  return pty_ && ::tcgetattr(pty_->Slave(), &settings) == 0;
}

void PortLink::StartLoopback() {
  StopLoopback();
  if (!pty_) return;
  stopLoopback_ = false;
  loopback_ = std::thread([this] { Loopback(); });
}

void PortLink::StopLoopback() {
  stopLoopback_ = true;
  if (loopback_.joinable()) loopback_.join();
}

void PortLink::Loopback() {
  char chunk[4096];
  while (!stopLoopback_) {
    pollfd master{pty_->Master(), POLLIN, 0};
    if (::poll(&master, 1, 10) <= 0) continue;
    const ssize_t count = ::read(pty_->Master(), chunk, sizeof chunk);
    if (count > 0 && !Send({chunk, static_cast<std::size_t>(count)})) return;
  }
}
