#pragma once

// The receive worker: while the port is open it polls the serial library,
// decodes each received line and hands every decoded message on, by value
// and in the order read. Each pass takes every line that waits, as long as
// the hand-off has room, and ends with a 1 ms sleep; the stop request is
// tested before every pass. Once the library answers that the device has
// gone (after the lines received before it), the worker tells so once and
// polls no more.

#include <atomic>
#include <cstdint>
#include <functional>

#include "can/received_queue.h"
#include "platform/thread.h"

class TMyThread : public TThread {
 public:
  // Starts polling at once unless created suspended (then Resume() starts it).
  // `portOpen` is read before every pass; `port` is the port of every library
  // call (it cannot change while the port is open). Decoded messages go to
  // `received`, which must outlive the worker. `deviceGone`, when given, is
  // called once on the worker's thread when the port's device has vanished.
  TMyThread(const std::atomic<std::uint8_t>& portOpen, std::int8_t port, ReceivedQueue& received,
            bool createSuspended = false, std::function<void()> deviceGone = {});
  ~TMyThread() override;

  // Passes of the loop so far; read-only, for measuring the pass rate.
  std::uint64_t Passes() const { return passes_.load(std::memory_order_relaxed); }

 protected:
  void Execute() override;

 private:
  void TakeWaitingLines(char* buffer, std::uint16_t& outWord);
  bool TakeOneLine(char* buffer, std::uint16_t& outWord);
  void TellDeviceGone();

  const std::atomic<std::uint8_t>& portOpen_;
  const std::int8_t port_;
  ReceivedQueue& received_;
  const std::function<void()> deviceGone_;
  bool gone_ = false;  // the device vanished: told, and no more polling (the worker's thread only)
  std::atomic<std::uint64_t> passes_{0};
};
