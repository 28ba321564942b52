// PtyPeer on Linux: the test holds the pseudo-terminal itself.
#include "tests/adapter/pty_peer.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "simulator/pseudo_terminal.h"
#include "tests/adapter/line_speed.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

// Rounds up, so 0.3 ms left still waits 1 ms instead of making poll return at once. A deadline
// already passed gives 0, never a negative number, which poll would take as no time limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// The pty and the thread that echoes on it. The thread must be joined before a Link is destroyed,
// since destroying a joinable std::thread ends the program.
struct PtyPeer::Link {
  simulator::PseudoTerminal pty;
  std::atomic<bool> stopLoopback{false};
  std::thread loopback;

  // Does nothing when no loopback runs, so HangUp and then the destructor may both call it.
  void StopLoopback() {
    stopLoopback = true;
    if (loopback.joinable()) loopback.join();
  }
};

PtyPeer::PtyPeer(int port, EnvironmentSetter setEnvironment) : link_(std::make_unique<Link>()) {
  const std::string name = "UART_COM" + std::to_string(port);
  if (setEnvironment != nullptr) {
    setEnvironment(name.c_str(), SlavePath().c_str());
  } else {
    setenv(name.c_str(), SlavePath().c_str(), 1);
  }
}

PtyPeer::~PtyPeer() { link_->StopLoopback(); }

const std::string& PtyPeer::SlavePath() const { return link_->pty.SlavePath(); }
int PtyPeer::Master() const { return link_->pty.Master(); }
int PtyPeer::Slave() const { return link_->pty.Slave(); }

void PtyPeer::HangUp() {
  // Joined before the close, because the loopback thread still polls and reads the master's
  // descriptor.
  link_->StopLoopback();
  link_->pty.Close();
}

void PtyPeer::Send(std::string_view bytes) {
  // One deadline covers the whole call, however many partial writes it takes.
  const Clock::time_point deadline = Clock::now() + 10s;
  while (!bytes.empty()) {
    const ssize_t count = write(Master(), bytes.data(), bytes.size());
    if (count > 0) {
      // A write may take only part of the bytes, so the next one starts at the first byte not yet
      // taken.
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to pty master failed");
    pollfd master{Master(), POLLOUT, 0};
    if (poll(&master, 1, MillisecondsLeft(deadline)) == 0) throw std::runtime_error("pty master stays full");
  }
}

namespace {

// Reads at most `most` bytes from the master until `done` says so or the timeout passed.
template <typename Done>
std::string ReadMaster(int master, std::size_t most, Done done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string received;
  char chunk[4096];
  while (received.size() < most && !done(received)) {
    pollfd ready{master, POLLIN, 0};
    // A timeout or a failed poll ends the read, and the caller gets what has come so far.
    if (poll(&ready, 1, MillisecondsLeft(deadline)) <= 0) break;
    // Never takes more than was asked for: with 5000 wanted and 4096 received, it reads at most
    // 904 and leaves the rest queued.
    const ssize_t got = read(master, chunk, std::min(sizeof chunk, most - received.size()));
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
  }
  return received;
}

}  // namespace

std::string PtyPeer::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  return ReadMaster(Master(), count, [](const std::string&) { return false; }, timeout);
}

std::string PtyPeer::ReceiveUntil(std::string_view end, std::chrono::milliseconds timeout) {
  // The end is looked for only between reads, at the tail of everything received. An empty `end`
  // matches at once, before anything is read.
  return ReadMaster(
      Master(), std::string::npos, [end](const std::string& received) { return received.ends_with(end); }, timeout);
}

bool PtyPeer::WaitSlaveDrained(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int queued = 0;
  std::this_thread::sleep_for(1ms);  // the kernel hands the master's bytes on to the slave a moment later
  while (ioctl(Slave(), FIONREAD, &queued) == 0 && queued > 0) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return queued == 0;
}

DeviceLine PtyPeer::Line() {
  termios device{};
  if (tcgetattr(Slave(), &device) != 0) throw std::runtime_error("tcgetattr on pty slave failed");
  return LineOf(device, OutputSpeed(Slave()));
}

void PtyPeer::StartLoopback() {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier loopback is
  // joined first. The flag is cleared only afterwards, or the earlier thread could miss its stop.
  link_->StopLoopback();
  link_->stopLoopback = false;
  link_->loopback = std::thread([this] {
    char chunk[4096];
    while (!link_->stopLoopback) {
      pollfd master{Master(), POLLIN, 0};
      // Waits 10 ms at most, so that an idle loop soon looks at the stop flag again.
      if (poll(&master, 1, 10) <= 0) continue;
      const ssize_t count = read(Master(), chunk, sizeof chunk);
      if (count > 0) Send({chunk, static_cast<std::size_t>(count)});
    }
  });
}

}  // namespace test
