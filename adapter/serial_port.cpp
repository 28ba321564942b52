#include "adapter/serial_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "adapter/uart.h"

namespace adapter {
namespace {

using std::chrono_literals::operator""ms;

constexpr std::size_t kDrainLimitBytes = 64 * 1024;  // per query, so a flood cannot hold the caller
constexpr auto kWriteTimeout = 200ms;
constexpr auto kCloseSettleTimeout = 100ms;
constexpr char kLineTerminator = '\r';

std::uint16_t CodeOf(DeviceStatus status) {
  switch (status) {
    case DeviceStatus::Ok:
      return UART_OK;
    case DeviceStatus::Disconnected:
      return UART_ERR_DISCONNECTED;
    case DeviceStatus::TimedOut:
      return UART_ERR_TIMEOUT;
    case DeviceStatus::Interrupted:
    case DeviceStatus::Failed:
      return UART_ERR_IO;
  }
  return UART_ERR_IO;
}

using Clock = std::chrono::steady_clock;

// Reads, without waiting, what the device has received, at most `limit`
// bytes, into `framer`. Bytes that arrived before a hang-up are still fed.
DeviceStatus DrainDevice(SerialDevice& device, LineFramer& framer, std::size_t limit) {
  std::array<char, 4096> chunk;
  for (std::size_t total = 0; total < limit;) {
    std::size_t received = 0;
    const DeviceStatus status =
        device.Read(std::span(chunk).first(std::min(chunk.size(), limit - total)), 0ms, received);
    framer.Feed({chunk.data(), received});
    total += received;
    if (status != DeviceStatus::Ok || received == 0) return status;
  }
  return DeviceStatus::Ok;
}

// Writes all of `bytes` within `timeout` in all; bytes already written when
// it gives up stay written.
DeviceStatus WriteAll(SerialDevice& device, std::string_view bytes, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return DeviceStatus::TimedOut;
    std::size_t written = 0;
    const DeviceStatus status = device.Write(bytes, left, written);
    bytes.remove_prefix(written);
    if (status != DeviceStatus::Ok && status != DeviceStatus::TimedOut) return status;
  }
  return DeviceStatus::Ok;
}

}  // namespace

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device) : device_(std::move(device)) {}

SerialPort::~SerialPort() {
  if (!disconnected_.load()) device_->SettleOutput(kCloseSettleTimeout);
}

std::int32_t SerialPort::DataWaiting() {
  std::lock_guard lock(receiveMutex_);
  if (!disconnected_.load()) {
    const DeviceStatus status = DrainDevice(*device_, framer_, kDrainLimitBytes);
    if (status == DeviceStatus::Disconnected) disconnected_.store(true);
    failed_ = status == DeviceStatus::Failed;
  }
  if (framer_.HeldLines() > 0) return static_cast<std::int32_t>(framer_.HeldLines());
  if (disconnected_.load()) return -UART_ERR_DISCONNECTED;
  return failed_ ? -UART_ERR_IO : 0;
}

std::uint16_t SerialPort::ReadLine(char* buffer, std::uint16_t* length) {
  std::lock_guard lock(receiveMutex_);
  const std::optional<std::string_view> line = framer_.Front();
  if (!line) return disconnected_.load() ? UART_ERR_DISCONNECTED : UART_ERR_NO_LINE;
  std::memcpy(buffer, line->data(), line->size());
  buffer[line->size()] = '\0';
  if (length != nullptr) *length = static_cast<std::uint16_t>(line->size());
  framer_.PopFront();
  return UART_OK;
}

std::uint16_t SerialPort::Write(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back(kLineTerminator);
  std::lock_guard lock(sendMutex_);
  if (disconnected_.load()) return UART_ERR_DISCONNECTED;
  const DeviceStatus status = WriteAll(*device_, line, kWriteTimeout);
  if (status == DeviceStatus::Disconnected) disconnected_.store(true);
  return CodeOf(status);
}

std::uint64_t SerialPort::DroppedLines() {
  std::lock_guard lock(receiveMutex_);
  return framer_.DroppedLines();
}

}  // namespace adapter
