/*
 * Plays a serial device in memory: calls on the device and on the far end share one mutex and
 * condition variable, through which scripted chunks, permission to write and the interrupt reach a
 * waiting call. Reads consume the front chunk and record their times, which wakes WaitForReads.
 * Nothing here clears the interrupt, so once set it ends later reads and writes too.
 */
#include "tests/adapter/fake_device.h"

#include <algorithm>
#include <cstring>

namespace test {

using adapter::DeviceStatus;

void FakeFarEnd::StartReading() {
  std::lock_guard lock(mutex);
  reading = true;
  changed.notify_all();
}

bool FakeFarEnd::WaitForReads(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, timeout, [&] { return reads.size() >= count; });
}

template <typename Ready>
bool FakeDevice::WaitUntil(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline,
                           Ready ready) {
  // An interrupt also counts as done, so a true result does not mean `ready` held: callers must
  // test `interrupted` before touching the queue.
  const auto done = [&] { return farEnd_->interrupted || ready(); };
  if (!deadline) {
    farEnd_->changed.wait(lock, done);
    return true;
  }
  return farEnd_->changed.wait_until(lock, *deadline, done);
}

namespace {

std::optional<Clock::time_point> DeadlineOf(Clock::time_point now, std::chrono::milliseconds wait) {
  if (wait < std::chrono::milliseconds::zero()) return std::nullopt;
  return now + wait;
}

}  // namespace

DeviceStatus FakeDevice::Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) {
  received = 0;
  const Clock::time_point began = Clock::now();
  std::unique_lock lock(farEnd_->mutex);
  if (!WaitUntil(lock, DeadlineOf(began, wait), [&] { return !farEnd_->incoming.empty(); })) return DeviceStatus::Ok;
  if (farEnd_->interrupted) return DeviceStatus::Interrupted;
  // The predicate stays false, so only the deadline or an interrupt ends this wait. Pace counts
  // from the read's start: with a pace of 5 ms, a chunk found after 8 ms is delivered without
  // further delay.
  WaitUntil(lock, began + farEnd_->pace, [] { return false; });  // the chunk is on its way
  if (farEnd_->interrupted) return DeviceStatus::Interrupted;
  std::string& chunk = farEnd_->incoming.front();
  // A chunk larger than the buffer is split: 10 bytes into a buffer of 4 leave 6 at the front for
  // the next read.
  received = std::min(chunk.size(), into.size());
  std::memcpy(into.data(), chunk.data(), received);
  chunk.erase(0, received);
  if (chunk.empty()) farEnd_->incoming.pop_front();
  farEnd_->reads.push_back({began, Clock::now()});
  farEnd_->changed.notify_all();
  return DeviceStatus::Ok;
}

DeviceStatus FakeDevice::Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) {
  written = 0;
  std::unique_lock lock(farEnd_->mutex);
  if (!WaitUntil(lock, DeadlineOf(Clock::now(), wait), [&] { return farEnd_->reading; })) {
    return DeviceStatus::TimedOut;
  }
  if (farEnd_->interrupted) return DeviceStatus::Interrupted;
  farEnd_->sent.append(bytes);
  written = bytes.size();
  return DeviceStatus::Ok;
}

void FakeDevice::SettleOutput(std::chrono::milliseconds timeout) {
  std::lock_guard lock(farEnd_->mutex);
  farEnd_->settleTimeout = timeout;
}

void FakeDevice::Interrupt() {
  std::lock_guard lock(farEnd_->mutex);
  farEnd_->interrupted = true;
  farEnd_->changed.notify_all();
}

}  // namespace test
