#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "adapter/line_framer.h"
#include "adapter/serial_device.h"

namespace adapter {

// One open serial line: its device, its received lines and whether the
// device has gone. The receive side (DataWaiting, ReadLine, DroppedLines) and
// the send side (Write) each take their own lock, so a write waiting for room
// never stops the other thread from draining the device. The descriptor is
// closed when the object is destroyed; PortSlot makes sure no call is running
// then.
class SerialPort {
 public:
  explicit SerialPort(std::unique_ptr<SerialDevice> device);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Drains the device and answers the number of complete lines held, or the
  // negated code UART_ERR_DISCONNECTED / UART_ERR_IO when none is held and the
  // device has gone / failed. Lines received before a hang-up are delivered
  // first.
  std::int32_t DataWaiting();

  // Copies the oldest line and a NUL into buffer (kLineChars + 1 characters)
  // and its length into *length (when not null). Returns UART_OK,
  // UART_ERR_NO_LINE, or UART_ERR_DISCONNECTED once the device has gone and
  // every held line was read.
  std::uint16_t ReadLine(char* buffer, std::uint16_t* length);

  // Writes text and the line terminator CR within the bounded wait.
  std::uint16_t Write(std::string_view text);

  std::uint64_t DroppedLines();

 private:
  std::unique_ptr<SerialDevice> device_;
  std::atomic<bool> disconnected_{false};

  std::mutex receiveMutex_;
  LineFramer framer_;    // guarded by receiveMutex_
  bool failed_ = false;  // guarded by receiveMutex_

  std::mutex sendMutex_;
};

}  // namespace adapter
