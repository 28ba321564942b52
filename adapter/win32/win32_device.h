#pragma once

#include "adapter/serial_device.h"
#include "adapter/win32/unique_handle.h"

namespace adapter {

// A serial device on a COM port handle opened for overlapped I/O, so that a
// Read waiting on one thread never holds up a Write on another (Windows
// serialises synchronous calls on one handle). A ReadFile never waits (the
// port's read timeouts make it return what is there); Read waits for input
// with WaitCommEvent(EV_RXCHAR) in slices. Every wait also watches an
// interrupt event, which Interrupt sets for good.
class Win32SerialDevice final : public SerialDevice {
 public:
  // How often a Read that waits for input looks at the port again (a hang-up
  // raises no event of its own).
  static constexpr DWORD kReadSliceMs = 50;

  // Takes the open port (its timeouts already set) and a manual-reset event
  // for Interrupt.
  Win32SerialDevice(UniqueHandle port, UniqueHandle interrupt);

  // ClearCommError answers what is queued, so a ReadFile is made only for
  // bytes that are there; its failure means the device has gone
  // (Disconnected).
  DeviceStatus Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) override;
  // An overlapped WriteFile; when `wait` passes first it is cancelled and
  // what it wrote by then is reported.
  DeviceStatus Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) override;
  // Watches ClearCommError's output queue; PurgeComm when it still holds bytes.
  void SettleOutput(std::chrono::milliseconds timeout) override;
  void Interrupt() override;

 private:
  // One overlapped transfer: starts it with `start`, waits up to `wait` for
  // it or the interrupt, cancels it if it did not end, and gives the bytes it
  // moved.
  template <typename Start>
  DeviceStatus Transfer(Start start, std::chrono::milliseconds wait, DWORD& moved);
  // Bytes received and not yet read in the driver (and, when asked, bytes not
  // yet sent), or the status of the failure.
  DeviceStatus QueuedBytes(DWORD& received, DWORD* unsent = nullptr);
  // Reads bytes ClearCommError said are there.
  DeviceStatus ReadQueued(std::span<char> into, std::size_t& received);
  // Waits up to `wait` for input to arrive (Ok either way) or the interrupt.
  DeviceStatus WaitForInput(std::chrono::milliseconds wait);
  // After the device has gone: bytes it still holds, else Disconnected.
  DeviceStatus ReadLeftOver(std::span<char> into, std::size_t& received);
  bool Interrupted() const;

  UniqueHandle port_;
  UniqueHandle interrupt_;
};

// What a failed call on a COM handle means: the errors Windows (and wine on a
// pty) give once the device has gone are Disconnected, any other is Failed.
DeviceStatus StatusOfError(DWORD error);

}  // namespace adapter
