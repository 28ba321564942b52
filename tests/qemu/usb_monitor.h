#pragma once

// What crossed the guest's USB buses (usbmon's text interface in debugfs):
// the CDC-ACM class requests a host driver sent, which the serial gadget's
// tty does not show.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A thread of its own keeps reading, so that the bulk transfers of a burst
// never fill usbmon's queue (which would then lose the requests after them).
class UsbMonitor {
 public:
  ~UsbMonitor();

  // Opens usbmon's record of every bus and starts reading it: 0, or the errno.
  int Open();

  // The CDC-ACM requests recorded since the last call, oldest first:
  //   "L:<rate>-<stop code>-<parity code>-<data bits>"  SET_LINE_CODING (stop code 0: 1, 1: 1.5, 2: 2)
  //   "C:<value>"  SET_CONTROL_LINE_STATE (bit 0 DTR, bit 1 RTS)
  std::vector<std::string> Requests();

 private:
  void ReadUntilClosed();
  // Takes in every event usbmon has now; under mutex_.
  void TakeInEvents();

  int fd_ = -1;
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::string partial_;                // an event line not yet complete; guarded by mutex_
  std::vector<std::string> requests_;  // guarded by mutex_
  std::thread reader_;
};
