#include "platform/thread.h"

#include "platform/fine_timer.h"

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
  const FineTimerScope fineTimer;  // the worker's 1 ms sleep lasts about 1 ms
  try {
    Execute();
  } catch (...) {
    // An exception must not leave the thread; the worker simply ends.
  }
  finished_.store(true, std::memory_order_release);
}
