/*
 * Moves bytes over an overlapped COM handle with waits that can be cut short. Read looks at the
 * driver's queue, fetches what is there through ReadQueued, or sleeps in WaitForInput and looks
 * again; Write and ReadQueued share Transfer. Those waits also watch interrupt_, which nothing
 * here resets, so after Interrupt later reads and writes answer Interrupted. An operation once
 * started is waited out before its function returns, because the kernel writes to its OVERLAPPED
 * and buffer until it ends.
 */
#include "adapter/win32/win32_device.h"

#include <algorithm>
#include <thread>

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;

// A negative wait means no limit, here and in Read.
DWORD WaitMilliseconds(std::chrono::milliseconds wait) {
  return wait < std::chrono::milliseconds::zero() ? INFINITE : static_cast<DWORD>(wait.count());
}

// An OVERLAPPED with an event of its own.
class Overlapped {
 public:
  // Manual reset, so that a wait does not use up the signal: WaitForInput tests the same event a
  // second time.
  Overlapped() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) { overlapped_.hEvent = event_.Get(); }
  bool Valid() const { return event_.Valid(); }
  OVERLAPPED* Get() { return &overlapped_; }
  HANDLE Event() const { return event_.Get(); }

 private:
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
};

}  // namespace

// The split matters to Read: after Disconnected it still fetches bytes the driver holds, while
// Failed is returned at once.
DeviceStatus StatusOfError(DWORD error) {
  switch (error) {
    case ERROR_NOT_READY:            // wine: the pty's other side closed
    case ERROR_BAD_COMMAND:          // USB serial drivers after unplug
    case ERROR_ACCESS_DENIED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
      return DeviceStatus::Disconnected;
    default:
      return DeviceStatus::Failed;
  }
}

Win32SerialDevice::Win32SerialDevice(UniqueHandle port, UniqueHandle interrupt)
    : port_(std::move(port)), interrupt_(std::move(interrupt)) {}

bool Win32SerialDevice::Interrupted() const { return ::WaitForSingleObject(interrupt_.Get(), 0) == WAIT_OBJECT_0; }

// On failure the outputs are left untouched, so callers set them to 0 first.
DeviceStatus Win32SerialDevice::QueuedBytes(DWORD& received, DWORD* unsent) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!::ClearCommError(port_.Get(), &errors, &status)) return StatusOfError(::GetLastError());
  received = status.cbInQue;
  if (unsent != nullptr) *unsent = status.cbOutQue;
  return DeviceStatus::Ok;
}

template <typename Start>
DeviceStatus Win32SerialDevice::Transfer(Start start, std::chrono::milliseconds wait, DWORD& moved) {
  moved = 0;
  Overlapped io;
  if (!io.Valid()) return DeviceStatus::Failed;
  if (!start(io.Get()) && ::GetLastError() != ERROR_IO_PENDING) return StatusOfError(::GetLastError());
  const HANDLE watched[2] = {io.Event(), interrupt_.Get()};
  const DWORD woke = ::WaitForMultipleObjects(2, watched, FALSE, WaitMilliseconds(wait));
  // Reached on a timeout or an interrupt. If both events are set, the lower index wins, so a
  // finished transfer is not taken for an interrupted one.
  if (woke != WAIT_OBJECT_0) ::CancelIoEx(port_.Get(), io.Get());
  // After a cancel the transfer still ends; what it moved until then counts.
  if (!::GetOverlappedResult(port_.Get(), io.Get(), &moved, TRUE) && ::GetLastError() != ERROR_OPERATION_ABORTED) {
    return StatusOfError(::GetLastError());
  }
  // Partial progress counts as Ok: if 40 of 100 bytes had left when the interrupt came, `moved` is
  // 40 and the next call reports the interrupt.
  if (moved > 0 || woke == WAIT_OBJECT_0) return DeviceStatus::Ok;
  return woke == WAIT_OBJECT_0 + 1 ? DeviceStatus::Interrupted : DeviceStatus::TimedOut;
}

// Ok with `received` at 0 means that nothing came, not that the line ended. A wait of zero looks
// once.
DeviceStatus Win32SerialDevice::Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) {
  received = 0;
  const bool forever = wait < std::chrono::milliseconds::zero();
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    if (Interrupted()) return DeviceStatus::Interrupted;
    DWORD queued = 0;
    const DeviceStatus state = QueuedBytes(queued);
    if (state == DeviceStatus::Disconnected) return ReadLeftOver(into, received);
    if (state != DeviceStatus::Ok) return state;
    // Asks for no more than is queued: with 12 bytes waiting and room for 4096, it reads 12.
    if (queued > 0) return ReadQueued(into.first(std::min<std::size_t>(into.size(), queued)), received);

    // Rounded up, so that 0.4 ms left still waits 1 ms; rounded down it would be 0 and end the
    // wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (!forever && left <= std::chrono::milliseconds::zero()) return DeviceStatus::Ok;
    const std::chrono::milliseconds slice(kReadSliceMs);
    const DeviceStatus woke = WaitForInput(forever ? slice : std::min(left, slice));
    if (woke != DeviceStatus::Ok) return woke;
    // Input, or a slice without any: look again, so that a hang-up is seen and the wait is kept.
  }
}

DeviceStatus Win32SerialDevice::ReadQueued(std::span<char> into, std::size_t& received) {
  DWORD got = 0;
  const DeviceStatus status = Transfer(
      [&](OVERLAPPED* io) { return ::ReadFile(port_.Get(), into.data(), static_cast<DWORD>(into.size()), nullptr, io); },
      std::chrono::milliseconds(kReadSliceMs), got);
  received = got;
  return got > 0 || status == DeviceStatus::TimedOut ? DeviceStatus::Ok : status;
}

// Ok only tells the caller to look again: it covers input, a slice that ran out and a wait that
// ended in an error.
DeviceStatus Win32SerialDevice::WaitForInput(std::chrono::milliseconds wait) {
  Overlapped io;
  if (!io.Valid()) return DeviceStatus::Failed;
  DWORD events = 0;
  if (!::WaitCommEvent(port_.Get(), &events, io.Get()) && ::GetLastError() != ERROR_IO_PENDING) {
    return StatusOfError(::GetLastError());
  }
  // Bytes that came in just before the wait began raise no event: look once more now that it is armed.
  DWORD queued = 0;
  const HANDLE watched[2] = {io.Event(), interrupt_.Get()};
  const DWORD woke = QueuedBytes(queued) == DeviceStatus::Ok && queued > 0
                         ? WAIT_OBJECT_0
                         : ::WaitForMultipleObjects(2, watched, FALSE, WaitMilliseconds(wait));
  // `woke` cannot tell whether the event wait has ended, since queued bytes also set it to
  // WAIT_OBJECT_0; the event itself is asked. Without the cancel, the blocking call below could
  // last until another character arrives.
  if (::WaitForSingleObject(io.Event(), 0) != WAIT_OBJECT_0) ::CancelIoEx(port_.Get(), io.Get());
  DWORD unused = 0;
  ::GetOverlappedResult(port_.Get(), io.Get(), &unused, TRUE);  // the wait has ended, one way or the other
  return woke == WAIT_OBJECT_0 + 1 ? DeviceStatus::Interrupted : DeviceStatus::Ok;
}

DeviceStatus Win32SerialDevice::ReadLeftOver(std::span<char> into, std::size_t& received) {
  // The status is ignored and the bytes decide: repeated reads drain what is left, and the first
  // to get nothing reports Disconnected.
  ReadQueued(into, received);
  return received > 0 ? DeviceStatus::Ok : DeviceStatus::Disconnected;
}

// Ok may come with `written` below bytes.size(), so the caller has to send the rest itself.
DeviceStatus Win32SerialDevice::Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) {
  written = 0;
  if (Interrupted()) return DeviceStatus::Interrupted;
  DWORD sent = 0;
  const DeviceStatus status = Transfer(
      [&](OVERLAPPED* io) {
        return ::WriteFile(port_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, io);
      },
      wait, sent);
  written = sent;
  return status;
}

void Win32SerialDevice::SettleOutput(std::chrono::milliseconds timeout) {
  constexpr auto kStep = std::chrono::milliseconds(2);
  const Clock::time_point deadline = Clock::now() + timeout;
  DWORD queued = 0, unsent = 0;
  // The queue is asked before the clock, so even a timeout of 0 learns what is unsent and can
  // purge it. The interrupt is not watched here.
  while (QueuedBytes(queued, &unsent) == DeviceStatus::Ok && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(kStep);
  }
  // Only what the driver says it still holds is purged: a purge with nothing
  // reported would discard unseen bytes (wine's pty reports none, yet holds
  // what its reader has not read).
  if (unsent > 0) ::PurgeComm(port_.Get(), PURGE_TXABORT | PURGE_TXCLEAR);
}

void Win32SerialDevice::Interrupt() { ::SetEvent(interrupt_.Get()); }

}  // namespace adapter
