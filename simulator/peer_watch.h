#pragma once

#include <string>

#include "adapter/posix/unique_fd.h"

namespace simulator {

// Whether another program has a pty's slave open, told by the open and close
// events inotify reports on the slave's path. inotify merges identical events
// that follow each other unread (two opens at the same moment arrive as one),
// so an open only says that some program has it open; at every close the
// programs holding it are counted in /proc. The simulator's own descriptors
// (its kept slave) do not count. Poll Fd() for POLLIN, then Update().
class PeerWatch {
 public:
  explicit PeerWatch(const std::string& slavePath);  // throws std::system_error

  int Fd() const { return events_.Get(); }
  // Takes the events that have arrived, without waiting.
  void Update();
  bool PeerOpen() const { return openCount_ > 0; }

 private:
  adapter::UniqueFd events_;
  std::string slavePath_;
  long openCount_ = 0;  // descriptors of the slave held by other programs, at least 1 after an open
};

}  // namespace simulator
