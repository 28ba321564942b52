#include "bench/line_writer.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>

#include "can/can_line.h"

namespace {

// Lines handed to the pty in one write when writing as fast as it takes them.
constexpr std::uint32_t kUnpacedBurst = 64;
constexpr auto kFlushTimeout = std::chrono::milliseconds(1000);

std::size_t SlotOf(std::uint32_t sequence) { return sequence % LineWriter::kRememberedLines; }

}  // namespace

LineWriter::LineWriter(int master) : link_(master) {}

LineWriter::~LineWriter() { Stop(); }

void LineWriter::Start(double linesPerSecond, Frames frames) {
  Stop();
  stop_.store(false);
  thread_ = std::thread(&LineWriter::Run, this, linesPerSecond, frames);
}

void LineWriter::StartBurst(std::uint32_t lines) {
  Stop();
  stop_.store(false);
  done_.store(false);
  thread_ = std::thread(&LineWriter::RunBurst, this, lines);
}

void LineWriter::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

LineWriter::Clock::time_point LineWriter::WrittenAt(std::uint32_t sequence) const {
  return Clock::time_point(Clock::duration(writtenAt_[SlotOf(sequence)].load(std::memory_order_acquire)));
}

// Line n of the run is due n / linesPerSecond after the start; lines that fell
// behind (the pty was full) go out together as soon as it takes them.
void LineWriter::Run(double linesPerSecond, Frames frames) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake on time, as the worker does
  pthread_setname_np(pthread_self(), "line writer");
  const bool paced = linesPerSecond > 0;
  const Clock::time_point start = Clock::now();
  auto dueAt = [&](std::uint32_t lines) {
    return start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lines / linesPerSecond));
  };
  std::uint32_t sent = 0;
  while (!stop_.load(std::memory_order_acquire)) {
    if (paced) {
      std::this_thread::sleep_until(dueAt(sent));
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      const auto due =
          std::max(sent + 1, static_cast<std::uint32_t>(std::floor(elapsed * linesPerSecond)) + 1);
      if (!WriteLines(due - sent, frames)) return;
      sent = due;
    } else {
      if (!WriteLines(kUnpacedBurst, frames)) return;
      sent += kUnpacedBurst;
    }
  }
}

void LineWriter::RunBurst(std::uint32_t lines) {
  pthread_setname_np(pthread_self(), "line writer");
  if (WriteLines(lines)) done_.store(true, std::memory_order_release);
}

bool LineWriter::WriteLines(std::uint32_t count, Frames frames) {
  const std::uint32_t first = frames_.NextSequence();
  for (std::uint32_t i = 0; i < count; ++i) {
    CanMessage frame = frames_.Next();
    if (frames == Frames::kNoData) frame.DLC = 0;  // the identifier still holds the low 11 bits
    link_.QueueLine(EncodeCanLine(frame.Mode, frame.ID, frame.RTR, frame.DLC, frame.Data));
  }
  if (!link_.FlushAll(kFlushTimeout)) {
    failed_.store(true, std::memory_order_release);
    return false;
  }
  const Clock::rep now = Clock::now().time_since_epoch().count();
  for (std::uint32_t i = 0; i < count; ++i)
    writtenAt_[SlotOf(first + i)].store(now, std::memory_order_release);
  written_.store(first + count, std::memory_order_release);
  return true;
}
