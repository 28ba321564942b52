/*
 * Takes a port through its four states under one mutex, which is released for the slow work of
 * opening the device and shutting the port down. Opening and Closing reserve the slot meanwhile:
 * another Open is told busy, Close not open, and Enter gives nullptr. A Use pairs Enter with
 * Leave, and users_ counts the calls in between.
 */
#include "adapter/port_slot.h"

#include "adapter/serial_device.h"
#include "adapter/uart.h"

namespace adapter {

PortSlot::Use::Use(PortSlot& slot) : slot_(slot), port_(slot.Enter()) {}

PortSlot::Use::~Use() {
  if (port_ != nullptr) slot_.Leave();
}

// The pointer stays valid until the matching Leave, because Close does not move port_ out while
// users_ is above zero.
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

std::uint16_t PortSlot::Open(const PortDevice& device, const LineSettings& settings) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Closed) return UART_ERR_BUSY;
    state_ = State::Opening;
  }
  std::uint16_t code = UART_ERR_IO;
  std::uint16_t refused = UnexpressibleSetting(settings);
  const bool refusedHere = refused != UART_SETTING_UNKNOWN;
  std::unique_ptr<SerialPort> port;
  // An exception must not escape here: state_ would stay Opening, and each later Open would answer
  // UART_ERR_BUSY.
  try {
    std::unique_ptr<SerialDevice> opened;
    if (refusedHere) {
      code = UART_ERR_UNSUPPORTED;
    } else if (device.path.empty()) {  // no device was found for the port
      code = UART_ERR_NO_DEVICE;
    } else {
      code = OpenSerialDevice(device.path, settings, opened, refused);
    }
    if (code == UART_OK) port = std::make_unique<SerialPort>(std::move(opened));
  } catch (...) {  // no memory or no thread: the port stays closed
    code = UART_ERR_IO;
  }

  std::lock_guard lock(mutex_);
  refusedSetting_ = code == UART_ERR_UNSUPPORTED ? refused : std::uint16_t{UART_SETTING_UNKNOWN};
  lastAttempt_ = {device, code != UART_ERR_UNSUPPORTED ? std::uint8_t{UART_REFUSED_BY_NOBODY}
                          : refusedHere                ? std::uint8_t{UART_REFUSED_BY_LIBRARY}
                                                       : std::uint8_t{UART_REFUSED_BY_DEVICE}};
  port_ = std::move(port);
  if (port_) droppedAtClose_ = 0;
  state_ = port_ ? State::Open : State::Closed;
  return code;
}

std::uint16_t PortSlot::Close() {
  std::unique_lock lock(mutex_);
  if (state_ != State::Open) return UART_ERR_NOT_OPEN;
  // Set before the wait, so that no new user can enter and keep users_ from reaching zero.
  state_ = State::Closing;
  idle_.wait(lock, [this] { return users_ == 0; });
  // A first count for DroppedLines calls that arrive during the shutdown, when port_ is already
  // empty. The count read after Shutdown replaces it.
  droppedAtClose_ = port_->DroppedLines();
  std::unique_ptr<SerialPort> closing = std::move(port_);
  lock.unlock();
  closing->Shutdown();
  const std::uint64_t dropped = closing->DroppedLines();
  closing.reset();  // lets the device go (and its lock, unless its driver holds the close) before the slot reads closed
  lock.lock();
  droppedAtClose_ = dropped;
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

std::uint64_t PortSlot::DroppedLines() {
  if (Use port{*this}) return port->DroppedLines();
  std::lock_guard lock(mutex_);
  return droppedAtClose_;
}

}  // namespace adapter
