#pragma once

#include <string>

#include "adapter/posix/unique_fd.h"

namespace simulator {

// Whether another program has a pty's slave open, from the open and close events
// inotify reports on the slave's path. Descriptors opened before the watch (the
// simulator's own kept slave) do not count. Poll Fd() for POLLIN, then Update().
class PeerWatch {
 public:
  explicit PeerWatch(const std::string& slavePath);  // throws std::system_error

  int Fd() const { return events_.Get(); }
  // Takes the events that have arrived, without waiting.
  void Update();
  bool PeerOpen() const { return openCount_ > 0; }

 private:
  adapter::UniqueFd events_;
  long openCount_ = 0;  // open file descriptions of the slave held by others
};

}  // namespace simulator
