#pragma once

// The adapter's side of a CDC-ACM link inside the guest: the serial gadget's
// tty (/dev/ttyGS0), raw, read continuously by a thread of its own unless
// stalled, as an adapter that stops reading.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class GadgetAdapter {
 public:
  ~GadgetAdapter() { Close(); }

  // Opens `path` once it exists (waiting up to `wait`): 0, or the errno.
  int Open(const std::string& path, std::chrono::milliseconds wait);
  void Close();

  // Writes all of `bytes`; false when the tty failed.
  bool Send(std::string_view bytes);
  // Stops or resumes reading: while stalled the host's bytes back up in the drivers.
  void Stall(bool stalled) { stalled_.store(stalled); }
  // What has arrived since the last Take.
  std::string Take();
  // Waits until what has arrived ends with `end`; false after `wait`.
  bool WaitForEnd(std::string_view end, std::chrono::milliseconds wait);

 private:
  void ReadUntilClosed();

  int fd_ = -1;
  std::atomic<bool> stalled_{false};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::string received_;  // guarded by mutex_
  std::thread reader_;
};
