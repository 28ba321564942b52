#include "can/received_queue.h"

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
  if (announce) announce_();
}

void ReceivedQueue::TakeAll(std::vector<CanMessage>& messages) {
  messages.clear();
  if (messages.capacity() < capacity_) messages.reserve(capacity_);
  std::lock_guard lock(mutex_);
  messages.swap(waiting_);
  announced_ = false;
}
