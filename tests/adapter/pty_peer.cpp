#include "tests/adapter/pty_peer.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "adapter/uart.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyPeer::PtyPeer(int port) {
  setenv(("UART_COM" + std::to_string(port)).c_str(), pty_.SlavePath().c_str(), 1);
}

void PtyPeer::Send(std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + 10s;
  while (!bytes.empty()) {
    const ssize_t count = write(Master(), bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to pty master failed");
    pollfd master{Master(), POLLOUT, 0};
    if (poll(&master, 1, MillisecondsLeft(deadline)) == 0) throw std::runtime_error("pty master stays full");
  }
}

std::string PtyPeer::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string received;
  char chunk[4096];
  while (received.size() < count) {
    pollfd master{Master(), POLLIN, 0};
    if (poll(&master, 1, MillisecondsLeft(deadline)) <= 0) break;
    const ssize_t got = read(Master(), chunk, std::min(sizeof chunk, count - received.size()));
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
  }
  return received;
}

std::string PtyPeer::ReceiveUntil(std::string_view end, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string received;
  char chunk[4096];
  while (!std::string_view(received).ends_with(end)) {
    pollfd master{Master(), POLLIN, 0};
    if (poll(&master, 1, MillisecondsLeft(deadline)) <= 0) break;
    const ssize_t got = read(Master(), chunk, sizeof chunk);
    if (got > 0) received.append(chunk, static_cast<std::size_t>(got));
  }
  return received;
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

std::int32_t WaitForLines(int port, std::int32_t lines, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::int32_t waiting = UartDataWaiting(port);
  while (waiting >= 0 && waiting < lines && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    waiting = UartDataWaiting(port);
  }
  return waiting;
}

std::uint64_t WaitForDropped(int port, std::uint64_t count, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (UartDroppedLines(static_cast<std::int8_t>(port)) < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return UartDroppedLines(static_cast<std::int8_t>(port));
}

std::string ReadLine(int port) {
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t length = 0;
  if (UartRead(static_cast<std::int8_t>(port), buffer, 10, 0, &length) != UART_OK) return {};
  return std::string(buffer, length);
}

}  // namespace test
