#pragma once

// Plays the UI thread's side of the hand-off for worker tests: takes what a
// receive worker put into its queue and lets a test wait for it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "can/received_queue.h"

class MessageInbox {
 public:
  explicit MessageInbox(std::size_t capacity = ReceivedQueue::kDefaultCapacity)
      : queue_([this] { Announced(); }, capacity) {}

  // The queue to give the worker.
  ReceivedQueue& Queue() { return queue_; }

  // Takes what arrives until `count` messages have arrived in all; false after a generous timeout.
  bool WaitFor(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock lock(mutex_);
    for (;;) {
      TakeArrived();
      if (messages_.size() >= count) return true;
      if (!announced_.wait_until(lock, deadline, [&] { return announcements_ > 0; })) return false;
      announcements_ = 0;
    }
  }
  // Takes what waits and counts every message so far.
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    TakeArrived();
    return messages_.size();
  }
  std::vector<CanMessage> Messages() {
    std::lock_guard lock(mutex_);
    TakeArrived();
    return messages_;
  }

 private:
  void Announced() {
    std::lock_guard lock(mutex_);
    ++announcements_;
    announced_.notify_all();
  }
  void TakeArrived() {  // mutex_ held
    queue_.TakeAll(taken_);
    messages_.insert(messages_.end(), taken_.begin(), taken_.end());
  }

  std::mutex mutex_;
  std::condition_variable announced_;
  int announcements_ = 0;
  std::vector<CanMessage> taken_;
  std::vector<CanMessage> messages_;
  ReceivedQueue queue_;
};
