/*
 * Reads and writes a non-blocking terminal with waits that another thread can cut short. Read
 * waits first and then reads; Write tries first and waits only when the terminal takes nothing.
 * Both go through Wait, which polls the terminal together with the read end of a pipe. Interrupt
 * puts a byte into that pipe and no code here takes it out, so later waits end at once too.
 */
#include "adapter/posix/posix_device.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "adapter/posix/descriptor_release.h"

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;

// The errors a terminal gives once its device has gone.
bool ErrnoMeansHangUp(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

DeviceStatus StatusOfErrno(int error) {
  return ErrnoMeansHangUp(error) ? DeviceStatus::Disconnected : DeviceStatus::Failed;
}

// A negative wait becomes -1, which poll takes as no time limit; 0 makes it look once and return.
int PollTimeout(std::chrono::milliseconds wait) {
  return wait < std::chrono::milliseconds::zero() ? -1 : static_cast<int>(wait.count());
}

}  // namespace

PosixSerialDevice::PosixSerialDevice(UniqueFd terminal, DeviceKind kind, UniqueFd wakeRead, UniqueFd wakeWrite)
    : terminal_(std::move(terminal)), kind_(kind), wakeRead_(std::move(wakeRead)), wakeWrite_(std::move(wakeWrite)) {}

PosixSerialDevice::~PosixSerialDevice() { ReleaseDescriptor(std::move(terminal_)); }

DeviceStatus PosixSerialDevice::Wait(short events, std::chrono::milliseconds wait) {
  pollfd watched[2] = {{terminal_.Get(), events, 0}, {wakeRead_.Get(), POLLIN, 0}};
  const int ready = ::poll(watched, 2, PollTimeout(wait));
  // A signal counts as a wait that ran out: Read then gives Ok with nothing received, and Write
  // gives TimedOut.
  if (ready < 0) return errno == EINTR ? DeviceStatus::TimedOut : DeviceStatus::Failed;
  // Checked before the terminal, so an Interrupt wins over input that is ready at the same moment.
  if (watched[1].revents != 0) return DeviceStatus::Interrupted;
  if (watched[0].revents & POLLNVAL) return DeviceStatus::Failed;
  // A hang-up also ends as Ok here. The read or write that follows finds it, which lets Read
  // deliver input that arrived before it.
  return ready == 0 ? DeviceStatus::TimedOut : DeviceStatus::Ok;
}

DeviceStatus PosixSerialDevice::Read(std::span<char> into, std::chrono::milliseconds wait, std::size_t& received) {
  received = 0;
  const DeviceStatus ready = Wait(POLLIN, wait);
  if (ready == DeviceStatus::TimedOut) return DeviceStatus::Ok;
  if (ready != DeviceStatus::Ok) return ready;
  for (;;) {
    const ssize_t count = ::read(terminal_.Get(), into.data(), into.size());
    if (count > 0) {
      received = static_cast<std::size_t>(count);
      return DeviceStatus::Ok;
    }
    // The span must not be empty, since a read of zero bytes would also return 0 and pass for a
    // hang-up.
    if (count == 0) return DeviceStatus::Disconnected;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return StatusOfErrno(errno);
    // Nothing to read although poll answered: a hang-up (POLLHUP, POLLERR) or a wake-up that raced.
    pollfd device{terminal_.Get(), POLLIN, 0};
    ::poll(&device, 1, 0);
    return device.revents & (POLLHUP | POLLERR) ? DeviceStatus::Disconnected : DeviceStatus::Ok;
  }
}

DeviceStatus PosixSerialDevice::Write(std::string_view bytes, std::chrono::milliseconds wait, std::size_t& written) {
  written = 0;
  // Allows one wait at most: a second EAGAIN after it gives TimedOut. A partial write is a
  // success, so if 30 of 100 bytes fit, written is 30 and the other 70 are left to the caller.
  for (bool waited = false;;) {
    const ssize_t count = ::write(terminal_.Get(), bytes.data(), bytes.size());
    if (count >= 0) {
      written = static_cast<std::size_t>(count);
      return DeviceStatus::Ok;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return StatusOfErrno(errno);
    if (waited) return DeviceStatus::TimedOut;
    const DeviceStatus ready = Wait(POLLOUT, wait);
    if (ready != DeviceStatus::Ok) return ready;
    waited = true;
  }
}

void PosixSerialDevice::SettleOutput(std::chrono::milliseconds timeout) {
  // Returning before the flush keeps output that the pty's other end has not read yet from being
  // discarded here.
  if (kind_ == DeviceKind::PseudoTerminal) return;
  constexpr auto kStep = std::chrono::milliseconds(2);
  const Clock::time_point deadline = Clock::now() + timeout;
  int unsent = 0;
  while (::ioctl(terminal_.Get(), TIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(kStep);
  }
  ::tcflush(terminal_.Get(), TCOFLUSH);
}

void PosixSerialDevice::Interrupt() {
  const char wake = 1;
  // Only EINTR is retried. OpenSerialDevice makes the pipe non-blocking, so a full one fails with
  // EAGAIN and ends the loop; the bytes already in it keep Wait returning Interrupted.
  while (::write(wakeWrite_.Get(), &wake, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace adapter
