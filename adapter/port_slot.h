#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "adapter/dialect.h"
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
  // settings no device can take; UART_ERR_DIALECT for a dialect setting that
  // names none; UART_ERR_NO_DEVICE for an empty device path (none found for
  // the port); otherwise OpenPortDevice's code, then for slcan the
  // adapter's opening's (UART_ERR_ADAPTER), or UART_ERR_IO when memory or a
  // thread was not to be had. Never throws; a failed open leaves the slot
  // closed. Kept as the last open's attempt.
  std::uint16_t Open(const PortDevice& device, const LineSettings& settings, const DialectSetting& dialect);
  // UART_OK, or UART_ERR_NOT_OPEN when the port is not open.
  std::uint16_t Close();
  // What the receive side counted and kept since the last open: live while open, kept after close.
  SerialPort::ReceivedFacts Received();
  // The UART_SETTING_* that made the last open answer UART_ERR_UNSUPPORTED, else UART_SETTING_UNKNOWN.
  std::uint16_t RefusedSetting();

  // What the last open tried: the device, who refused its settings, the
  // dialect and the slcan command that failed it.
  struct Attempt {
    PortDevice device;  // chosenBy UART_CHOSEN_NOT_YET before the first open
    std::uint8_t refusedBy = 0;  // a UART_REFUSED_BY_* value
    DialectSetting dialect{{}, Dialect{}};  // the console's lines before the first open
    std::uint8_t failedCommand = 0;  // a UART_SLCAN_* value
    std::uint8_t failedAnswer = 0;   // a UART_ANSWER_* value
  };
  Attempt LastAttempt();

 private:
  enum class State { Closed, Opening, Open, Closing };

  SerialPort* Enter();
  void Leave();
  // The open port for `device`, with the slcan opening where the dialect asks
  // for it, or a code with `port` left empty (and the setting the device
  // refused in `refused`).
  static std::uint16_t Connect(const PortDevice& device, const LineSettings& settings, const Dialect& dialect,
                               std::unique_ptr<SerialPort>& port, Attempt& attempt, std::uint16_t& refused);

  std::mutex mutex_;
  std::condition_variable idle_;
  State state_ = State::Closed;
  int users_ = 0;
  std::unique_ptr<SerialPort> port_;
  SerialPort::ReceivedFacts receivedAtClose_;
  std::uint16_t refusedSetting_ = 0;
  Attempt lastAttempt_;
};

}  // namespace adapter
