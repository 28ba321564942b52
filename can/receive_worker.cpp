#include "can/receive_worker.h"

#include <array>
#include <cstring>
#include <string_view>

#include "adapter/uart.h"
#include "can/can_line.h"
#include "platform/sleep.h"

namespace {
// The read call's fixed arguments.
constexpr std::uint16_t kReadLineArgument = 10;
constexpr std::uint16_t kReadReservedArgument = 0;
}  // namespace

TMyThread::TMyThread(const std::atomic<std::uint8_t>& portOpen, std::int8_t port, MessageSink deliver,
                     bool createSuspended)
    : portOpen_(portOpen), port_(port), deliver_(std::move(deliver)) {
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
    if (portOpen_.load(std::memory_order_acquire) == 1) PollOnce(buffer.data(), outWord);
    Sleep(1);
    passes_.fetch_add(1, std::memory_order_relaxed);
  }
}

void TMyThread::PollOnce(char* buffer, std::uint16_t& outWord) {
  if (UartDataWaiting(port_) == 0) return;
  if (UartRead(port_, buffer, kReadLineArgument, kReadReservedArgument, &outWord) != UART_OK) return;
  const std::string_view text(buffer, strnlen(buffer, UART_LINE_CHARS));
  const DecodeResult decoded = DecodeCanLine(text);
  // A line that is no message, or whose fields do not convert (a corrupted
  // line on the link), is dropped; polling goes on so later lines still arrive.
  if (decoded.outcome == DecodeOutcome::Message) deliver_(decoded.message);
}
