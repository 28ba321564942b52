#include "can/receive_worker.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "platform/sleep.h"

namespace {
// The read call's fixed arguments.
constexpr std::uint16_t kReadLineArgument = 10;
constexpr std::uint16_t kReadReservedArgument = 0;
}  // namespace

TMyThread::TMyThread(const std::atomic<std::uint8_t>& portOpen, std::int8_t port, ReceivedQueue& received,
                     bool createSuspended, std::function<void()> deviceGone)
    : portOpen_(portOpen), port_(port), received_(received), deviceGone_(std::move(deviceGone)) {
  if (!createSuspended) Resume();
}

TMyThread::~TMyThread() {
  Terminate();
  WaitFor();
}

void TMyThread::Execute() {
  std::array<char, UART_LINE_CHARS + 1> buffer{};
  std::uint16_t outWord = 0;
  while (!Terminated()) {
    if (portOpen_.load(std::memory_order_acquire) == 1 && !gone_) TakeWaitingLines(buffer.data(), outWord);
    Sleep(1);
    passes_.fetch_add(1, std::memory_order_relaxed);
  }
}

// Takes every waiting line: query, read, decode, hand over, again while the
// query says a line waits. The pass ends when none waits, a read fails (a
// device that has gone answers the query with a failure, which then fails the
// read), or the UI thread has too many messages still to show. The library
// answers that the device has gone only once every line received before has
// been read: then the worker tells so.
void TMyThread::TakeWaitingLines(char* buffer, std::uint16_t& outWord) {
  while (received_.HasRoom()) {
    const std::int32_t waiting = UartDataWaiting(port_);
    if (waiting == -UART_ERR_DISCONNECTED) TellDeviceGone();
    if (waiting == 0 || gone_) return;
    if (!TakeOneLine(buffer, outWord)) return;
  }
}

void TMyThread::TellDeviceGone() {
  gone_ = true;
  if (deviceGone_) deviceGone_();
}

// Reads one line and hands it on if it is a message; false when the read failed.
bool TMyThread::TakeOneLine(char* buffer, std::uint16_t& outWord) {
  if (UartRead(port_, buffer, kReadLineArgument, kReadReservedArgument, &outWord) != UART_OK) return false;
  const std::string_view text(buffer, strnlen(buffer, UART_LINE_CHARS));
  const DecodeResult decoded = DecodeCanLine(text);
  // A line that is no message, or whose fields do not convert (a corrupted
  // line on the link), is dropped; polling goes on so later lines still arrive.
  if (decoded.outcome == DecodeOutcome::Message) received_.Put(decoded.message);
  return true;
}
