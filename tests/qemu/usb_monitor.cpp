/*
 * Collects the CDC-ACM requests seen on the guest's USB buses. After Open() a reader thread drains
 * usbmon's text events into partial_, cuts them into lines and queues the wanted ones in
 * requests_; Requests() hands that queue over. The caller's thread drains the descriptor too, so
 * the mutex covers the reading as well as the queue.
 */
#include "tests/qemu/usb_monitor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>

namespace {

constexpr const char* kAllBuses = "/sys/kernel/debug/usb/usbmon/0u";

// A little-endian field of `bytes` bytes at `offset` of the hex data words "00c20100 000008".
std::uint32_t Field(const std::string& hex, std::size_t offset, std::size_t bytes) {
  // Goes from the highest byte down: 00c20100 gives 0, 1, 0x1c2, then 0x1c200, which is 115200.
  // The digits must come without spaces.
  std::uint32_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) {
    value = value << 8 | static_cast<std::uint32_t>(std::stoul(hex.substr((offset + i) * 2, 2), nullptr, 16));
  }
  return value;
}

// One usbmon event line, as a request of Requests(), or "" for any other event.
// A submitted control transfer reads: tag time S Co:bus:dev:ep s bmRequestType bRequest wValue wIndex wLength len = data
std::string RequestOf(const std::string& event) {
  std::istringstream in(event);
  std::string tag, time, kind, address, setup, type, request, value, index, length, count, equals, word;
  in >> tag >> time >> kind >> address >> setup >> type >> request >> value >> index >> length;
  // Only submissions (S) count, so a request's completion event does not record it a second time.
  if (kind != "S" || setup != "s" || type != "21") return "";
  if (request == "22") return "C:" + std::to_string(std::stoul(value, nullptr, 16));
  if (request != "20") return "";
  in >> count >> equals;
  std::string data;
  while (in >> word) data += word;
  if (data.size() < 14) return "L:?";
  return "L:" + std::to_string(Field(data, 0, 4)) + "-" + std::to_string(Field(data, 4, 1)) + "-" +
         std::to_string(Field(data, 5, 1)) + "-" + std::to_string(Field(data, 6, 1));
}

}  // namespace

UsbMonitor::~UsbMonitor() {
  if (fd_ < 0) return;
  // The join comes before the close, so the reader never polls a closed descriptor; its 50 ms poll
  // timeout keeps the wait short.
  closing_.store(true);
  reader_.join();
  ::close(fd_);
}

int UsbMonitor::Open() {
  // Non-blocking, so the read loop in TakeInEvents() ends once no event is left instead of waiting
  // with mutex_ held.
  fd_ = ::open(kAllBuses, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return errno;
  reader_ = std::thread([this] { ReadUntilClosed(); });
  return 0;
}

void UsbMonitor::ReadUntilClosed() {
  while (!closing_.load()) {
    pollfd events{fd_, POLLIN, 0};
    ::poll(&events, 1, 50);
    std::lock_guard lock(mutex_);
    TakeInEvents();
  }
}

void UsbMonitor::TakeInEvents() {
  char chunk[8192];
  ssize_t count = 0;
  while ((count = ::read(fd_, chunk, sizeof chunk)) > 0) partial_.append(chunk, static_cast<std::size_t>(count));
  std::size_t end = 0;
  while ((end = partial_.find('\n')) != std::string::npos) {
    const std::string request = RequestOf(partial_.substr(0, end));
    if (!request.empty()) requests_.push_back(request);
    partial_.erase(0, end + 1);
  }
}

std::vector<std::string> UsbMonitor::Requests() {
  std::lock_guard lock(mutex_);
  // Picks up events the reader thread has not fetched yet.
  if (fd_ >= 0) TakeInEvents();
  std::vector<std::string> taken;
  taken.swap(requests_);
  return taken;
}
