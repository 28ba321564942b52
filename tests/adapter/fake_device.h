#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapter/serial_device.h"

namespace test {

using Clock = std::chrono::steady_clock;

// The far end of a FakeDevice, shared by the test and the device: what the
// test scripts, and what the port did with the device.
struct FakeFarEnd {
  struct Read {
    Clock::time_point began;
    Clock::time_point ended;
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> incoming;           // each read that finds one takes one
  std::chrono::microseconds pace{0};          // a chunk comes this long after its read began
  bool reading = true;                        // false: writes wait, as to an adapter that stopped reading
  bool interrupted = false;
  std::vector<Read> reads;                    // the reads that brought bytes, in order
  std::string sent;                           // every byte written
  std::optional<std::chrono::milliseconds> settleTimeout;  // what SettleOutput was given

  // Lets writes through from now on.
  void StartReading();
  // Waits until `count` reads brought bytes; false when `timeout` passed first.
  bool WaitForReads(std::size_t count, std::chrono::milliseconds timeout);
};

// A serial device through the SerialDevice seam, with no system call under
// it: reads answer from the far end's chunks, writes go to its `sent`.
class FakeDevice final : public adapter::SerialDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeFarEnd> farEnd) : farEnd_(std::move(farEnd)) {}

  adapter::DeviceStatus Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) override;
  adapter::DeviceStatus Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) override;
  void SettleOutput(std::chrono::milliseconds timeout) override;
  void Interrupt() override;

 private:
  // Waits on the far end until `ready` or the interrupt, up to `deadline` (none: no limit).
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline, Ready ready);

  std::shared_ptr<FakeFarEnd> farEnd_;
};

}  // namespace test
