#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "simulator/pseudo_terminal.h"

namespace test {

using std::chrono_literals::operator""s;

// A pseudo-terminal whose slave the library opens as COM<port> (UART_COM<port>
// points at it); the test plays the adapter on the master.
class PtyPeer {
 public:
  explicit PtyPeer(int port);

  const std::string& SlavePath() const { return pty_.SlavePath(); }
  int Master() const { return pty_.Master(); }
  int Slave() const { return pty_.Slave(); }

  // Writes all of `bytes` to the master.
  void Send(std::string_view bytes);
  // Reads from the master until `count` bytes came or the timeout passed.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout = 10s);
  // Reads from the master until what it read ends with `end` or the timeout passed.
  std::string ReceiveUntil(std::string_view end, std::chrono::milliseconds timeout = 10s);
  // Waits until the slave's input queue is empty: the library's reader has
  // taken in what was sent (it reads whatever arrives, unasked).
  bool WaitSlaveDrained(std::chrono::milliseconds timeout = 10s);
  // Closes the master (and the slave kept here): the library sees a hang-up.
  void HangUp() { pty_.Close(); }

 private:
  simulator::PseudoTerminal pty_;
};

// Polls UartDataWaiting until it answers at least `lines` (or fails, or the
// timeout passes); returns its last answer.
std::int32_t WaitForLines(int port, std::int32_t lines, std::chrono::milliseconds timeout = 10s);

// One line read through UartRead; empty when the read failed.
std::string ReadLine(int port);

// Waits until UartDroppedLines(port) reaches `count` (or the timeout passes); returns its last answer.
std::uint64_t WaitForDropped(int port, std::uint64_t count, std::chrono::milliseconds timeout = 10s);

}  // namespace test
