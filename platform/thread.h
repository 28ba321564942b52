#pragma once

#include <atomic>
#include <thread>

// A thread object that is created suspended: Resume() starts Execute() on a thread of its own, Terminate() sets a request
// that Execute() reads through Terminated(). The owner joins it with WaitFor()
// (the object is not freed by its own thread). A derived class whose Execute()
// uses its own members must call WaitFor() in its destructor.
class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();     // starts Execute(); later calls do nothing
  void Terminate();  // asks Execute() to end; returns at once
  void WaitFor();    // waits until Execute() has returned; safe to call again
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

 protected:
  virtual void Execute() = 0;
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

 private:
  void Run();

  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
