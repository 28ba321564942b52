#pragma once

// Decoded messages on their way from the receive worker to the UI thread, in
// the order read. The worker puts each message in as it decodes it; the UI
// thread takes the waiting messages, all at once or the oldest first in
// slices. The first message put in while no call is announced runs `announce`
// on the worker's thread, which posts one call to the UI thread that then
// takes the messages: one notification carries whatever arrives until the UI
// thread has taken them all.
//
// At most `capacity` messages wait. The worker asks HasRoom() before it reads
// a line and reads none while there is no room, so a UI thread that falls
// behind leaves the lines in the serial library, which holds a bounded number
// and counts what it drops: memory stays bounded and every loss is counted.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "can/can_message.h"

class ReceivedQueue {
 public:
  using Announce = std::function<void()>;

  // Messages that may wait before the worker stops reading.
  static constexpr std::size_t kDefaultCapacity = 8192;

  explicit ReceivedQueue(Announce announce, std::size_t capacity = kDefaultCapacity);

  // Worker: whether one more message may be put in.
  bool HasRoom() const;
  // Worker: appends a message; announces it when no call is announced yet.
  void Put(const CanMessage& message);

  // UI thread: replaces `messages` by every waiting message, oldest first,
  // and ends the announcement, so the next Put announces again. Swapping
  // storage keeps both vectors' memory for reuse.
  void TakeAll(std::vector<CanMessage>& messages);
  // UI thread: replaces `messages` by the oldest waiting messages, at most
  // `most`; answers whether more wait (then the announcement goes on, and the
  // caller takes the rest later); otherwise as TakeAll.
  bool TakeOldest(std::vector<CanMessage>& messages, std::size_t most);

 private:
  const Announce announce_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<CanMessage> waiting_;  // guarded by mutex_
  bool announced_ = false;           // guarded by mutex_
};
