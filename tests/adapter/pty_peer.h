#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/adapter/device_line.h"

namespace test {

using std::chrono_literals::operator""s;

// A pseudo-terminal whose slave the library opens as COM<port>; the test
// plays the adapter on the master. On Linux the test holds the pty itself
// (UART_COM<port> points at the slave). Under wine the pty is on the Linux
// side: wine-com-peer holds it and does what the test asks over a socket,
// and the registry names it as COM<port>.
class PtyPeer {
 public:
  // How the slave is named on Linux: `setEnvironment(name, value)` sets UART_COM<port>; setenv when
  // none is given. A QtTest program passes SetEnvironmentLocked (tests/app/console_test_main.h):
  // QtTest's watchdog thread reads the environment meanwhile. Under wine the registry names it.
  using EnvironmentSetter = void (*)(const char* name, const char* value);
  explicit PtyPeer(int port, EnvironmentSetter setEnvironment = nullptr);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Writes all of `bytes` to the master.
  void Send(std::string_view bytes);
  // Reads from the master until `count` bytes came or the timeout passed.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout = 10s);
  // Reads from the master until what it read ends with `end` or the timeout passed.
  std::string ReceiveUntil(std::string_view end, std::chrono::milliseconds timeout = 10s);
  // Waits until the slave's input queue is empty: the library's reader has
  // taken in what was sent (it reads whatever arrives, unasked).
  bool WaitSlaveDrained(std::chrono::milliseconds timeout = 10s);
  // Closes the master (and the slave kept open beside it): the library sees a hang-up.
  void HangUp();
  // The settings the slave holds now.
  DeviceLine Line();
  // From now on every byte the library writes comes back, as from an adapter in loopback.
  void StartLoopback();

#ifndef _WIN32
  const std::string& SlavePath() const;
  int Master() const;
  int Slave() const;
#endif

 private:
  struct Link;
  std::unique_ptr<Link> link_;
};

// Polls UartDataWaiting until it answers at least `lines` (or fails, or the
// timeout passes); returns its last answer.
std::int32_t WaitForLines(int port, std::int32_t lines, std::chrono::milliseconds timeout = 10s);

// One line read through UartRead; empty when the read failed.
std::string ReadLine(int port);

// Waits until UartDroppedLines(port) reaches `count` (or the timeout passes); returns its last answer.
std::uint64_t WaitForDropped(int port, std::uint64_t count, std::chrono::milliseconds timeout = 10s);

}  // namespace test
