#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "adapter/line_settings.h"
#include "adapter/serial_device.h"
#include "adapter/serial_port.h"

namespace adapter {

// The lifecycle of one COM port: closed, opening, open, closing.
// Every call on the open port runs inside a Use, which counts it as a user;
// Close marks the port closing (new Uses fail at once), waits until the
// running users have left, and only then closes the descriptor. So no call
// ever touches a closed or reused descriptor, whatever thread it runs on, and
// a call on a port that is not open fails at once. Users are short: no call
// on the open port waits for the device.
class PortSlot {
 public:
  // A call on the open port, or nothing (false) when the port is not open.
  class Use {
   public:
    explicit Use(PortSlot& slot);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return port_ != nullptr; }
    SerialPort* operator->() const { return port_; }

   private:
    PortSlot& slot_;
    SerialPort* port_;
  };

  // UART_ERR_BUSY unless the slot is closed; UART_ERR_UNSUPPORTED for
  // settings no device can take; UART_ERR_NO_DEVICE for an empty device path
  // (none found for the port); otherwise OpenSerialDevice's code, or
  // UART_ERR_IO when memory or a thread was not to be had. Never throws; a
  // failed open leaves the slot closed. Kept as the last open's attempt.
  std::uint16_t Open(const PortDevice& device, const LineSettings& settings);
  // UART_OK, or UART_ERR_NOT_OPEN when the port is not open.
  std::uint16_t Close();
  // Lines dropped since the last open: counted live while open, kept after close.
  std::uint64_t DroppedLines();
  // The UART_SETTING_* that made the last open answer UART_ERR_UNSUPPORTED, else UART_SETTING_UNKNOWN.
  std::uint16_t RefusedSetting();

  // What the last open tried: the device and who refused its settings.
  struct Attempt {
    PortDevice device;  // chosenBy UART_CHOSEN_NOT_YET before the first open
    std::uint8_t refusedBy = 0;  // a UART_REFUSED_BY_* value
  };
  Attempt LastAttempt();

 private:
  enum class State { Closed, Opening, Open, Closing };

  SerialPort* Enter();
  void Leave();

  std::mutex mutex_;
  std::condition_variable idle_;
  State state_ = State::Closed;
  int users_ = 0;
  std::unique_ptr<SerialPort> port_;
  std::uint64_t droppedAtClose_ = 0;
  std::uint16_t refusedSetting_ = 0;
  Attempt lastAttempt_;
};

}  // namespace adapter
