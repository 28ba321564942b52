#pragma once

// Collects what a receive worker hands on, from the worker's thread, and lets
// a test wait for it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "can/receive_worker.h"

class MessageInbox {
 public:
  TMyThread::MessageSink Sink() {
    return [this](CanMessage message) {
      std::lock_guard lock(mutex_);
      messages_.push_back(message);
      arrived_.notify_all();
    };
  }
  // Waits until `count` messages have arrived in all; false after a generous timeout.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  std::vector<CanMessage> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<CanMessage> messages_;
};
