/*
 * One mutex guards both the waiting vector and the announced_ flag, so a put and a take cannot
 * disagree on whether a call is due.
 */
#include "can/received_queue.h"

#include <limits>

ReceivedQueue::ReceivedQueue(Announce announce, std::size_t capacity)
    : announce_(std::move(announce)), capacity_(capacity) {
  waiting_.reserve(capacity_);
}

bool ReceivedQueue::HasRoom() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() < capacity_;
}

void ReceivedQueue::Put(const CanMessage& message) {
  bool announce = false;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(message);
    announce = !announced_;
    announced_ = true;
  }
  // Runs after the lock is released, so a callback that enters the queue again does not block on
  // mutex_.
  if (announce) announce_();
}

void ReceivedQueue::TakeAll(std::vector<CanMessage>& messages) {
  TakeOldest(messages, std::numeric_limits<std::size_t>::max());
}

bool ReceivedQueue::TakeOldest(std::vector<CanMessage>& messages, std::size_t most) {
  messages.clear();
  if (messages.capacity() < capacity_) messages.reserve(capacity_);
  std::lock_guard lock(mutex_);
  if (waiting_.size() <= most) {
    messages.swap(waiting_);
    announced_ = false;
    return false;
  }
  // With five waiting and most at 2, the two oldest leave and three stay, still announced.
  const auto end = waiting_.begin() + static_cast<std::ptrdiff_t>(most);
  messages.assign(waiting_.begin(), end);
  waiting_.erase(waiting_.begin(), end);
  return true;
}
