#include "adapter/serial_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "adapter/read_gathering.h"
#include "adapter/send_admission.h"
#include "adapter/slcan_frames.h"
#include "adapter/slcan_opening.h"
#include "adapter/uart.h"

namespace adapter {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

constexpr auto kCloseSettleTimeout = 100ms;
constexpr std::size_t kReadChunkBytes = 4096;
constexpr char kLineTerminator = '\r';

void PauseToGather(Clock::time_point& lastRead) {
  const Clock::time_point now = Clock::now();
  const std::chrono::microseconds gathering = GatheringAfterRead(now - lastRead);
  // The time is taken before the sleep, so the next interval includes the pause: 500 us asleep
  // plus 100 us of waiting is 600 us, still busy.
  lastRead = now;
  if (gathering.count() > 0) std::this_thread::sleep_for(gathering);
}

}  // namespace

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device, Dialect dialect, std::string_view received)
    : device_(std::move(device)), dialect_(dialect), framer_(kMaxHeldLines, dialect) {
  framer_.Feed(received);
  startWithCr_ = !dialect_.IsSlcan();  // the slcan opening began with one
  reader_ = std::thread([this] { ReadUntilStopped(); });
  try {
    writer_ = std::thread([this] { WriteUntilStopped(); });
  } catch (...) {  // no second thread: stop the first, the port does not open
    device_->Interrupt();
    reader_.join();
    throw;
  }
}

SerialPort::~SerialPort() { Shutdown(); }

void SerialPort::Shutdown() {
  if (!writer_.joinable()) return;
  const Clock::time_point deadline = Clock::now() + kCloseSettleTimeout;
  if (dialect_.IsSlcan()) Write(kSlcanCloseChannel, 0);
  {
    std::unique_lock lock(sendMutex_);
    sendIdle_.wait_until(lock, deadline, [this] { return queue_.empty() && !lineInHand_; });
    stopping_ = true;
  }
  device_->Interrupt();
  sendWork_.notify_all();
  reader_.join();
  writer_.join();
  const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), 0ms);
  if (!disconnected_.load()) device_->SettleOutput(left);
}

void SerialPort::ReadUntilStopped() {
  NameThisThread("uart reader");
  std::array<char, kReadChunkBytes> chunk;
  Clock::time_point lastRead{};  // long ago: the first read is not gathered
  for (;;) {
    std::size_t received = 0;
    const DeviceStatus status = device_->Read(chunk, kWaitForever, received);
    {
      // Bytes are fed before the status is examined, so any that come with a final status are
      // kept.
      std::lock_guard lock(receiveMutex_);
      framer_.Feed({chunk.data(), received});
    }
    if (status == DeviceStatus::Ok || status == DeviceStatus::TimedOut) {
      if (received > 0) PauseToGather(lastRead);
      continue;
    }
    std::lock_guard lock(receiveMutex_);
    if (status == DeviceStatus::Disconnected) disconnected_.store(true);
    if (status == DeviceStatus::Failed) receiveFailed_ = true;
    return;
  }
}

DeviceStatus SerialPort::SendWhole(std::string_view line, std::size_t& sent) {
  sent = 0;
  while (sent < line.size()) {
    std::size_t written = 0;
    // The device may take only a part: after 4 of 10 bytes, the next call offers the remaining 6.
    const DeviceStatus status = device_->Write(line.substr(sent), kWaitForever, written);
    sent += written;
    if (status != DeviceStatus::Ok && status != DeviceStatus::TimedOut) return status;
  }
  return DeviceStatus::Ok;
}

void SerialPort::WriteUntilStopped() {
  NameThisThread("uart writer");
  std::unique_lock lock(sendMutex_);
  for (;;) {
    sendWork_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    // The line leaves the queue so that it can be sent unlocked while callers queue more;
    // lineInHand_ and queuedBytes_ still count it until it is done.
    const std::string line = std::move(queue_.front());
    queue_.pop_front();
    lineInHand_ = true;
    lock.unlock();
    std::size_t sent = 0;
    const DeviceStatus status = SendWhole(line, sent);
    lock.lock();
    lineInHand_ = false;
    queuedBytes_ -= line.size();
    if (status != DeviceStatus::Ok) {  // close, hang-up or failure: what is queued is discarded
      if (status == DeviceStatus::Disconnected) disconnected_.store(true);
      if (status == DeviceStatus::Failed) sendFailed_ = true;
      queue_.clear();
      queuedBytes_ = 0;
      sendIdle_.notify_all();
      return;
    }
    if (queue_.empty()) sendIdle_.notify_all();
  }
}

std::int32_t SerialPort::DataWaiting() {
  std::lock_guard lock(receiveMutex_);
  // Held lines come before any error, so what arrived before a hang-up can still be read. Errors
  // are negative, which tells them from a count.
  if (framer_.HeldLines() > 0) return static_cast<std::int32_t>(framer_.HeldLines());
  if (disconnected_.load()) return -UART_ERR_DISCONNECTED;
  return receiveFailed_ ? -UART_ERR_IO : 0;
}

std::uint16_t SerialPort::ReadLine(char* buffer, std::uint16_t* length) {
  std::lock_guard lock(receiveMutex_);
  const std::optional<std::string_view> line = framer_.Front();
  if (!line) return disconnected_.load() ? UART_ERR_DISCONNECTED : UART_ERR_NO_LINE;
  // The buffer needs room for the line and a terminating zero. PopFront comes after the copy
  // because `line` is only a view.
  std::memcpy(buffer, line->data(), line->size());
  buffer[line->size()] = '\0';
  if (length != nullptr) *length = static_cast<std::uint16_t>(line->size());
  framer_.PopFront();
  return UART_OK;
}

std::uint16_t SerialPort::Write(std::string_view text, std::int32_t mode) {
  std::string line;
  if (mode == 1 && dialect_.IsSlcan()) {
    std::optional<std::string> wire = SlcanFromConsoleLine(text);
    if (!wire) return UART_ERR_ARGUMENT;
    line = std::move(*wire);
  } else {
    line = text;
  }
  line.reserve(line.size() + 2);  // room for the CRs, so nothing is allocated under the lock
  line.push_back(kLineTerminator);
  std::lock_guard lock(sendMutex_);
  if (disconnected_.load()) return UART_ERR_DISCONNECTED;
  if (sendFailed_) return UART_ERR_IO;
  if (startWithCr_) line.insert(line.begin(), kLineTerminator);  // ends what an earlier user left half-sent
  const SendQueueLoad waiting{queue_.size() + (lineInHand_ ? 1 : 0), queuedBytes_};
  if (!SendQueueTakes(waiting, line.size())) return UART_ERR_QUEUE_FULL;
  const std::size_t size = line.size();
  queue_.push_back(std::move(line));
  queuedBytes_ += size;
  startWithCr_ = false;
  sendWork_.notify_one();
  return UART_OK;
}

SerialPort::ReceivedFacts SerialPort::Received() {
  std::lock_guard lock(receiveMutex_);
  return {framer_.DroppedLines(), framer_.RefusedLines(), std::string(framer_.LastAnswer())};
}

}  // namespace adapter
