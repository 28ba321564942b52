#pragma once

// The simulated adapter's side of the benchmark: numbered CAN lines written
// into a pty master from a thread of its own.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "simulator/console_link.h"
#include "can/frame_generator.h"

// Writes standard data frames with 8 bytes whose data carries the sequence
// number (FrameGenerator, mix "t"), or the shortest frames (no data, the
// sequence's low 11 bits in the identifier), paced at a given rate or as fast
// as the pty takes them, and records when each line was written. The numbering goes
// on from one run to the next, so a late row of an earlier run is never taken
// for one of the current run.
class LineWriter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LineWriter(int master);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  enum class Frames { kEightBytes, kNoData };

  // Starts writing `linesPerSecond` lines a second; 0: as fast as the pty takes them.
  void Start(double linesPerSecond, Frames frames = Frames::kEightBytes);
  // Writes `lines` lines at once, as fast as the pty takes them, then stops.
  void StartBurst(std::uint32_t lines);
  // Whether the writing thread has written all it was started for (a burst).
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Stops writing and waits until the writing thread has ended.
  void Stop();

  // The sequence number of the next line to be written.
  std::uint32_t NextSequence() const { return written_.load(std::memory_order_acquire); }
  // When the line `sequence` had been written, for one of the last kRememberedLines lines.
  Clock::time_point WrittenAt(std::uint32_t sequence) const;
  // Whether writing failed (the pty took nothing for a second or failed).
  bool Failed() const { return failed_.load(std::memory_order_acquire); }

  static constexpr std::size_t kRememberedLines = 1 << 16;

 private:
  void Run(double linesPerSecond, Frames frames);
  void RunBurst(std::uint32_t lines);
  bool WriteLines(std::uint32_t count, Frames frames = Frames::kEightBytes);

  simulator::ConsoleLink link_;
  FrameGenerator frames_{"t"};
  std::atomic<std::uint32_t> written_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> done_{false};
  std::array<std::atomic<Clock::rep>, kRememberedLines> writtenAt_{};
  std::thread thread_;
};
