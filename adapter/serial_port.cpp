#include "adapter/serial_port.h"

#include <chrono>
#include <cstring>
#include <string>

#include "adapter/device_reader.h"
#include "adapter/device_writer.h"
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
    case DeviceStatus::Failed:
      return UART_ERR_IO;
  }
  return UART_ERR_IO;
}

}  // namespace

SerialPort::SerialPort(UniqueFd device) : device_(std::move(device)) {}

SerialPort::~SerialPort() {
  if (!disconnected_.load()) SettleOutput(device_.Get(), kCloseSettleTimeout);
}

std::int32_t SerialPort::DataWaiting() {
  std::lock_guard lock(receiveMutex_);
  if (!disconnected_.load()) {
    const DeviceStatus status = DrainDevice(device_.Get(), framer_, kDrainLimitBytes);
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
  const DeviceStatus status = WriteAll(device_.Get(), line, kWriteTimeout);
  if (status == DeviceStatus::Disconnected) disconnected_.store(true);
  return CodeOf(status);
}

std::uint64_t SerialPort::DroppedLines() {
  std::lock_guard lock(receiveMutex_);
  return framer_.DroppedLines();
}

}  // namespace adapter
