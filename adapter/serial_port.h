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

#include "adapter/line_framer.h"
#include "adapter/serial_device.h"

namespace adapter {

// One open serial line: its device, a reader and a writer thread, the lines
// received and the lines waiting to be sent.
//   - The reader blocks in the device's Read and feeds every byte to the
//     framer under the receive lock, until hang-up, failure or close. So the
//     receive calls (DataWaiting, ReadLine, DroppedLines) only take that lock:
//     no system call, and nothing the device received before a hang-up is left
//     unread.
//   - Write puts the whole line (text and CR) in a bounded queue and returns;
//     the writer sends queued lines in order, each to its end, however long
//     the device stalls. A line is given up part-way only at close or hang-up.
// PortSlot makes sure no call is running when the object is destroyed.
class SerialPort {
 public:
  // Starts the reader and the writer. The first line sent begins with a CR,
  // ending whatever part of a line an earlier close, program, port number or
  // device left at the adapter.
  explicit SerialPort(std::unique_ptr<SerialDevice> device);
  // Shuts down (see Shutdown) and closes the device.
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The number of complete lines held, or the negated code
  // UART_ERR_DISCONNECTED / UART_ERR_IO when none is held and the device has
  // gone / failed. Lines received before a hang-up are delivered first.
  std::int32_t DataWaiting();

  // Copies the oldest line and a NUL into buffer (kLineChars + 1 characters)
  // and its length into *length (when not null). Returns UART_OK,
  // UART_ERR_NO_LINE, or UART_ERR_DISCONNECTED once the device has gone and
  // every held line was read.
  std::uint16_t ReadLine(char* buffer, std::uint16_t* length);

  // Queues text and the line terminator CR. UART_OK, or UART_ERR_QUEUE_FULL
  // (nothing queued), UART_ERR_DISCONNECTED or UART_ERR_IO.
  std::uint16_t Write(std::string_view text);

  std::uint64_t DroppedLines();

  // Gives queued output up to 100 ms in all to leave, then
  // discards the rest and stops both threads. Idempotent.
  void Shutdown();

 private:
  void ReadUntilStopped();
  void WriteUntilStopped();
  // Sends all of `line` unless the device hangs up, fails or is interrupted.
  DeviceStatus SendWhole(std::string_view line, std::size_t& sent);

  std::unique_ptr<SerialDevice> device_;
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
