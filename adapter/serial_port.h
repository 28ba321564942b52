#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "adapter/dialect.h"
#include "adapter/line_framer.h"
#include "adapter/serial_device.h"

namespace adapter {

// One open serial line, as uart.h describes it: a reader thread feeds every
// byte to the framer, so the receive calls only take a lock; a writer thread
// sends the queued lines, so Write never waits for the device. PortSlot makes
// sure no call is running when the object is destroyed. Composed lines and
// received frames are translated when the port speaks slcan.
class SerialPort {
 public:
  // What the receive side has counted and kept since the open.
  struct ReceivedFacts {
    std::uint64_t dropped = 0;
    std::uint64_t refused = 0;
    std::string lastAnswer;
  };

  // Starts the reader and the writer. `received` is what the device gave
  // before (the end of an slcan opening), taken as the first bytes received.
  SerialPort(std::unique_ptr<SerialDevice> device, Dialect dialect, std::string_view received = {});
  // Shuts down (see Shutdown) and closes the device.
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // UartDataWaiting, UartRead and UartWrite on the open port.
  std::int32_t DataWaiting();
  std::uint16_t ReadLine(char* buffer, std::uint16_t* length);
  std::uint16_t Write(std::string_view text, std::int32_t mode);

  ReceivedFacts Received();

  // Closes an slcan adapter's channel, gives queued output up to 100 ms in
  // all to leave, then discards the rest and stops both threads. Idempotent.
  void Shutdown();

 private:
  void ReadUntilStopped();
  void WriteUntilStopped();
  // Sends all of `line` unless the device hangs up, fails or is interrupted.
  DeviceStatus SendWhole(std::string_view line, std::size_t& sent);

  std::unique_ptr<SerialDevice> device_;
  const Dialect dialect_;
  std::atomic<bool> disconnected_{false};

  std::mutex receiveMutex_;
  LineFramer framer_;            // guarded by receiveMutex_
  bool receiveFailed_ = false;   // guarded by receiveMutex_

  std::mutex sendMutex_;
  std::condition_variable sendWork_;   // a line was queued, or stop
  std::condition_variable sendIdle_;   // the queue emptied
  std::deque<std::string> queue_;      // guarded by sendMutex_
  std::size_t queuedBytes_ = 0;        // of queue_ and the line in hand; guarded by sendMutex_
  bool lineInHand_ = false;            // guarded by sendMutex_
  bool startWithCr_ = true;            // guarded by sendMutex_
  bool sendFailed_ = false;            // guarded by sendMutex_
  bool stopping_ = false;              // guarded by sendMutex_

  std::thread reader_;
  std::thread writer_;
};

}  // namespace adapter
