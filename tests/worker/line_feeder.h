#pragma once

// Plays an adapter that reports traffic: a thread writes numbered lines
// (numbered_lines.h), each ended with CR, to a pty master, a few at a time
// with a short pause between, until it is destroyed or the master fails.
// While the pty is full (nobody reads the slave) it waits for room.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class LineFeeder {
 public:
  explicit LineFeeder(int master, int linesPerBurst = 2,
                      std::chrono::microseconds pause = std::chrono::milliseconds(2));
  ~LineFeeder();
  LineFeeder(const LineFeeder&) = delete;
  LineFeeder& operator=(const LineFeeder&) = delete;

  // Lines written whole so far; line numbers start at 0.
  std::uint64_t Sent() const { return sent_; }

 private:
  void Run();
  bool WriteAll(const std::string& bytes);

  const int master_;
  const int linesPerBurst_;
  const std::chrono::microseconds pause_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};
