#pragma once

#include "adapter/posix/settings_readback.h"
#include "adapter/posix/unique_fd.h"
#include "adapter/serial_device.h"

namespace adapter {

// A serial device on a non-blocking terminal descriptor (VMIN 1, VTIME 0).
// Waits are poll() on the descriptor and on a wake-up pipe; Interrupt writes
// one byte into the pipe and nothing ever reads it, so every later wait ends
// at once.
class PosixSerialDevice final : public SerialDevice {
 public:
  // Takes the open terminal, its kind and a wake-up pipe (read end, write end).
  PosixSerialDevice(UniqueFd terminal, DeviceKind kind, UniqueFd wakeRead, UniqueFd wakeWrite);
  // Lets the terminal go through ReleaseDescriptor: a driver that holds its
  // last close (cdc_acm with bytes its device no longer reads) never holds
  // the caller longer than kReleaseWait.
  ~PosixSerialDevice() override;

  // A read of 0, POLLHUP/POLLERR with nothing left to read, EIO, ENXIO and
  // ENODEV mean hang-up.
  DeviceStatus Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) override;
  DeviceStatus Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) override;
  // Watches TIOCOUTQ, then tcflush(TCOFLUSH): a tty's close would otherwise
  // wait up to 30 s for a stuck line. A pty slave is left alone: it has no
  // transmitter and its close never waits, and what it wrote waits in the
  // master's buffer, where the adapter may have read part of a line.
  void SettleOutput(std::chrono::milliseconds timeout) override;
  void Interrupt() override;

 private:
  // Waits for `events` on the terminal; Ok when they (or a hang-up) came.
  DeviceStatus Wait(short events, std::chrono::milliseconds wait);

  UniqueFd terminal_;
  DeviceKind kind_;
  UniqueFd wakeRead_;
  UniqueFd wakeWrite_;
};

}  // namespace adapter
