/*
 * Takes one port through open, use and close while keeping the slow device work outside mutex_.
 * The state set under the lock reserves the slot: Opening and Closing turn away other opens,
 * closes and uses while the lock is released. Enter and Leave count the running uses, and Close
 * waits on idle_ until that count is zero before it takes port_ away.
 */
#include "adapter/port_slot.h"

#include "adapter/com_port.h"
#include "adapter/slcan_opening.h"
#include "adapter/uart.h"

namespace adapter {

PortSlot::Use::Use(PortSlot& slot) : slot_(slot), port_(slot.Enter()) {}

PortSlot::Use::~Use() {
  // Only a Use that Enter counted may leave; otherwise users_ would fall below zero and Close
  // could miss the moment it reaches zero.
  if (port_ != nullptr) slot_.Leave();
}

SerialPort* PortSlot::Enter() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Open) return nullptr;
  ++users_;
  return port_.get();
}

void PortSlot::Leave() {
  std::lock_guard lock(mutex_);
  if (--users_ == 0) idle_.notify_all();
}

std::uint16_t PortSlot::Open(const PortDevice& device, const LineSettings& settings, const DialectSetting& dialect) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Closed) return UART_ERR_BUSY;
    state_ = State::Opening;
  }
  Attempt attempt{device, UART_REFUSED_BY_NOBODY, dialect, UART_SLCAN_NONE, UART_ANSWER_NONE};
  std::uint16_t code = UART_ERR_IO;
  std::uint16_t refused = UnexpressibleSetting(settings);
  std::unique_ptr<SerialPort> port;
  if (refused != UART_SETTING_UNKNOWN) {
    code = UART_ERR_UNSUPPORTED;
    attempt.refusedBy = UART_REFUSED_BY_LIBRARY;
  } else if (!dialect.dialect) {
    code = UART_ERR_DIALECT;
  } else if (device.path.empty()) {  // no device was found for the port
    code = UART_ERR_NO_DEVICE;
  } else {
    code = Connect(device, settings, *dialect.dialect, port, attempt, refused);
  }

  std::lock_guard lock(mutex_);
  refusedSetting_ = code == UART_ERR_UNSUPPORTED ? refused : std::uint16_t{UART_SETTING_UNKNOWN};
  lastAttempt_ = std::move(attempt);
  port_ = std::move(port);
  // Cleared only when the open succeeded, so after a failed one Received still gives the facts of
  // the last port that was open.
  if (port_) receivedAtClose_ = {};
  state_ = port_ ? State::Open : State::Closed;
  return code;
}

std::uint16_t PortSlot::Connect(const PortDevice& device, const LineSettings& settings, const Dialect& dialect,
                                std::unique_ptr<SerialPort>& port, Attempt& attempt, std::uint16_t& refused) {
  try {
    std::unique_ptr<SerialDevice> opened;
    const std::uint16_t code = OpenPortDevice(device, settings, opened, refused);
    if (code == UART_ERR_UNSUPPORTED) attempt.refusedBy = UART_REFUSED_BY_DEVICE;
    if (code != UART_OK) return code;
    SlcanOpening opening;
    if (dialect.IsSlcan()) {
      opening = OpenSlcanChannel(*opened, dialect.slcanRateCode, std::chrono::milliseconds(UART_SLCAN_ANSWER_MS));
      attempt.failedCommand = opening.failedCommand;
      attempt.failedAnswer = opening.failedAnswer;
      if (opening.code != UART_OK) return opening.code;
    }
    port = std::make_unique<SerialPort>(std::move(opened), dialect, opening.received);
    return UART_OK;
  } catch (...) {  // no memory or no thread: the port stays closed
    port.reset();
    return UART_ERR_IO;
  }
}

std::uint16_t PortSlot::Close() {
  std::unique_lock lock(mutex_);
  if (state_ != State::Open) return UART_ERR_NOT_OPEN;
  state_ = State::Closing;
  // The wait releases mutex_, so running uses can get into Leave. The state is already Closing, so
  // no new use can join and the count can only fall.
  idle_.wait(lock, [this] { return users_ == 0; });
  // A first snapshot for Received calls that arrive while mutex_ is released below: Enter turns
  // them away, and they fall back to this value. The facts taken after Shutdown replace it.
  receivedAtClose_ = port_->Received();
  std::unique_ptr<SerialPort> closing = std::move(port_);
  lock.unlock();
  closing->Shutdown();
  SerialPort::ReceivedFacts received = closing->Received();
  closing.reset();  // lets the device go (and its lock, unless its driver holds the close) before the slot reads closed
  lock.lock();
  receivedAtClose_ = std::move(received);
  state_ = State::Closed;
  return UART_OK;
}

std::uint16_t PortSlot::RefusedSetting() {
  std::lock_guard lock(mutex_);
  return refusedSetting_;
}

PortSlot::Attempt PortSlot::LastAttempt() {
  std::lock_guard lock(mutex_);
  return lastAttempt_;
}

SerialPort::ReceivedFacts PortSlot::Received() {
  if (Use port{*this}) return port->Received();
  std::lock_guard lock(mutex_);
  return receivedAtClose_;
}

}  // namespace adapter
