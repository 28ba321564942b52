#include "tests/worker/uart_call_probe.h"

#include <atomic>

#include "adapter/uart.h"
#include "can/can_line.h"

extern "C" {
uint16_t __real_UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
uint16_t __real_UartClose(int8_t port);
int32_t __real_UartDataWaiting(int32_t port);
uint16_t __real_UartRead(int8_t port, char* buffer, uint16_t lineChars, uint16_t reserved, uint16_t* outWord);
}

namespace uart_call_probe {
namespace {

// Sequentially consistent throughout: a poll raises `inFlight` before it looks
// at `open`, a close clears `open` before it looks at `inFlight`, so a poll that
// overlaps a close is seen by one side or the other.
std::atomic<bool> open{false};
std::atomic<int> inFlight{0};
std::atomic<std::uint64_t> polls{0};
std::atomic<std::uint64_t> messageLinesRead{0};
std::atomic<std::uint64_t> outsideOpenPort{0};
std::atomic<std::int32_t> lastWaiting{0};

// Marks one query or read under way for its lifetime.
class PollUnderWay {
 public:
  PollUnderWay() {
    ++inFlight;
    ++polls;
    if (!open) ++outsideOpenPort;
  }
  ~PollUnderWay() { --inFlight; }
  PollUnderWay(const PollUnderWay&) = delete;
  PollUnderWay& operator=(const PollUnderWay&) = delete;
};

}  // namespace

std::uint64_t Polls() { return polls; }
std::uint64_t MessageLinesRead() { return messageLinesRead; }
std::uint64_t PollsOutsideOpenPort() { return outsideOpenPort; }
std::int32_t LastWaitingAnswer() { return lastWaiting; }
bool PortOpen() { return open; }

}  // namespace uart_call_probe

using namespace uart_call_probe;

extern "C" {

uint16_t __wrap_UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  const uint16_t result = __real_UartOpen(port, baud, dataBits, parity, stopBits);
  if (result == UART_OK) open = true;
  return result;
}

uint16_t __wrap_UartClose(int8_t port) {
  open = false;
  if (inFlight != 0) ++outsideOpenPort;
  return __real_UartClose(port);
}

int32_t __wrap_UartDataWaiting(int32_t port) {
  PollUnderWay poll;
  const int32_t answer = __real_UartDataWaiting(port);
  lastWaiting = answer;
  return answer;
}

uint16_t __wrap_UartRead(int8_t port, char* buffer, uint16_t lineChars, uint16_t reserved,
                         uint16_t* outWord) {
  PollUnderWay poll;
  const uint16_t result = __real_UartRead(port, buffer, lineChars, reserved, outWord);
  if (result == UART_OK && DecodeCanLine(buffer).outcome == DecodeOutcome::Message) ++messageLinesRead;
  return result;
}

}  // extern "C"
