#include "platform/thread.h"

#include <sys/prctl.h>

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::Resume() {
  if (!thread_.joinable() && !finished_.load(std::memory_order_acquire)) {
    thread_ = std::thread(&TThread::Run, this);
  }
}

void TThread::Terminate() { terminated_.store(true, std::memory_order_release); }

void TThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

void TThread::Run() {
  // A 1 ms sleep should last about 1 ms, not the default 50 us slack more.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  try {
    Execute();
  } catch (...) {
    // An exception must not leave the thread; the worker simply ends.
  }
  finished_.store(true, std::memory_order_release);
}
