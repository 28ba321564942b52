/*
 * Helpers for the port tests: two poll the library every millisecond until a count is reached or
 * the timeout ends, and the third takes one line out. The waits return the last count they saw, so
 * the caller must compare it.
 */
#include <thread>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"

namespace test {

std::int32_t WaitForLines(int port, std::int32_t lines, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::int32_t waiting = UartDataWaiting(port);
  // A negative answer is an error code and ends the wait at once.
  while (waiting >= 0 && waiting < lines && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waiting = UartDataWaiting(port);
  }
  return waiting;
}

std::uint64_t WaitForDropped(int port, std::uint64_t count, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (UartDroppedLines(static_cast<std::int8_t>(port)) < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return UartDroppedLines(static_cast<std::int8_t>(port));
}

std::string ReadLine(int port) {
  char buffer[UART_LINE_CHARS + 1];
  std::uint16_t length = 0;
  // A failed read looks the same as an empty line.
  if (UartRead(static_cast<std::int8_t>(port), buffer, 10, 0, &length) != UART_OK) return {};
  return std::string(buffer, length);
}

}  // namespace test
