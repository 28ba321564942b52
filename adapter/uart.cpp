// The library's C operations on top of one PortSlot per COM port. No
// exception leaves them: a failure the library did not foresee (no memory, no
// thread) answers UART_ERR_IO.
#include "adapter/uart.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <cstring>
#include <string_view>

#include "adapter/com_port.h"
#include "adapter/dialect.h"
#include "adapter/port_slot.h"
#include "adapter/serial_device.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

// The slots are built on the first call, which C++ makes thread-safe for a function's static, and
// live until the program ends. Ports 1 to 9 map to indexes 0 to 8; null stands for any other
// number.
adapter::PortSlot* SlotOf(int port) {
  static std::array<adapter::PortSlot, kLastPort> slots;
  if (port < kFirstPort || port > kLastPort) return nullptr;
  return &slots[static_cast<std::size_t>(port - kFirstPort)];
}

// Runs `call`, answering `failure` if it throws.
template <typename Result, typename Call>
Result Guarded(Result failure, Call call) noexcept {
  // noexcept would end the program if an exception got past this point, so everything is caught.
  // Each caller passes a failure that fits its own result: a code, a negated code, or a neutral
  // count.
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

// The device as the operator knows it: Windows' device namespace prefix \\.\ is not shown.
std::string_view ShownName(std::string_view path) {
  constexpr std::string_view kDeviceNamespace = "\\\\.\\";
  // The result is a view into `path`, so the string behind it must outlive it. "\\.\COM5" is shown
  // as "COM5", and a path without the prefix stays whole.
  if (path.starts_with(kDeviceNamespace)) path.remove_prefix(kDeviceNamespace.size());
  return path;
}

// Copies `text` into buffer (room for size - 1 characters and a NUL), cut to fit; nothing when size is 0.
void CopyCut(std::string_view text, char* buffer, uint16_t size) {
  if (size == 0) return;
  // With size 4, "COM5" is copied as "COM" and a NUL. The size check above keeps size - 1u from
  // wrapping round.
  const std::size_t copied = std::min<std::size_t>(text.size(), size - 1u);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
}

// A text a describing call fills: the caller's buffer and its size.
struct TextOut {
  char* buffer;
  uint16_t size;
};

// Checks a describing call's arguments (facts given, no null text with a
// size, a known `which`) and empties what it fills; UART_OK or UART_ERR_ARGUMENT.
template <typename Facts>
uint16_t StartDescribing(uint8_t which, Facts* facts, TextOut first, TextOut second) {
  // A null buffer is fine with size 0: the caller then does without that text, as UartPortDevice
  // does for the name.
  if (facts == nullptr || (first.buffer == nullptr && first.size != 0) || (second.buffer == nullptr && second.size != 0)) {
    return UART_ERR_ARGUMENT;
  }
  if (which != UART_DESCRIBE_NOW && which != UART_DESCRIBE_LAST_OPEN) return UART_ERR_ARGUMENT;
  // Emptied only once every argument has passed, so UART_ERR_ARGUMENT leaves the caller's memory
  // as it was, while a failure to resolve the device later leaves empty texts and not stale ones.
  CopyCut("", first.buffer, first.size);
  CopyCut("", second.buffer, second.size);
  *facts = Facts{};
  return UART_OK;
}

// UartPortFacts.closingLeftMs of `path`.
uint32_t ClosingLeftMs(const std::string& path) {
  if (path.empty()) return 0;
  const std::optional<std::chrono::milliseconds> left = adapter::ClosingLeft(path);
  if (!left) return UART_CLOSING_UNBOUNDED;
  // Capped one below UART_CLOSING_UNBOUNDED, so a very long but bounded wait is not taken for one
  // without bound.
  return static_cast<uint32_t>(std::min<std::chrono::milliseconds::rep>(left->count(), UART_CLOSING_UNBOUNDED - 1));
}

// Too large a count stays at the type's maximum and does not wrap: 70000 becomes 65535, where a
// plain cast would give 4464.
uint16_t CountOf(std::size_t count) { return static_cast<uint16_t>(std::min<std::size_t>(count, UINT16_MAX)); }
uint32_t LengthOf(std::size_t length) { return static_cast<uint32_t>(std::min<std::size_t>(length, UINT32_MAX)); }

}  // namespace

extern "C" {

uint16_t UART_CALL UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  return Guarded<uint16_t>(UART_ERR_IO, [&] {
    // The device and the dialect are looked up inside the guard, so an exception from either also
    // becomes UART_ERR_IO. SearchAge::Now is asked for here, whereas describing a port settles for
    // RecentWillDo.
    return slot->Open(adapter::DeviceOfPort(port, adapter::SearchAge::Now), {baud, dataBits, parity, stopBits},
                      adapter::DialectSettingOf(port));
  });
}

uint16_t UART_CALL UartClose(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  return Guarded<uint16_t>(UART_ERR_IO, [&] { return slot->Close(); });
}

uint16_t UART_CALL UartWrite(int8_t port, const char* text, int32_t mode) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  if (text == nullptr) return UART_ERR_ARGUMENT;
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    // The Use tests false when the port is not open. It lives until the lambda returns, and so
    // spans the whole call on the port; keep no pointer obtained through it any longer.
    adapter::PortSlot::Use open{*slot};
    if (!open) return UART_ERR_NOT_OPEN;
    return open->Write(text, mode);
  });
}

int32_t UART_CALL UartDataWaiting(int32_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return -UART_ERR_PORT_RANGE;
  // Counts and failures share one signed result, so codes are negated here: 0 means no line, and a
  // port that is not open gives -7.
  return Guarded<int32_t>(-UART_ERR_IO, [&]() -> int32_t {
    adapter::PortSlot::Use open{*slot};
    if (!open) return -UART_ERR_NOT_OPEN;
    return open->DataWaiting();
  });
}

uint16_t UART_CALL UartRead(int8_t port, char* buffer, uint16_t /*lineChars*/, uint16_t /*reserved*/,
                  uint16_t* outWord) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  if (buffer == nullptr) return UART_ERR_ARGUMENT;
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    adapter::PortSlot::Use open{*slot};
    if (!open) return UART_ERR_NOT_OPEN;
    // No buffer size is passed on, so the caller must have room for UART_LINE_CHARS characters and
    // the NUL, 101 in all.
    return open->ReadLine(buffer, outWord);
  });
}

uint64_t UART_CALL UartDroppedLines(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return 0;
  // Asked of the slot and not through a Use, because the count has to stay readable after close.
  return Guarded<uint64_t>(0, [&] { return slot->Received().dropped; });
}

uint64_t UART_CALL UartRefusedLines(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return 0;
  return Guarded<uint64_t>(0, [&] { return slot->Received().refused; });
}

uint16_t UART_CALL UartRefusedSetting(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_SETTING_UNKNOWN;
  return Guarded<uint16_t>(UART_SETTING_UNKNOWN, [&] { return slot->RefusedSetting(); });
}

// UartDescribePort's UART_DESCRIBE_NOW in the shape callers of ordinal 21 import.
uint16_t UART_CALL UartPortDevice(int8_t port, char* buffer, uint16_t size, uint16_t* found) {
  // A bad port number skips this check, so that UartDescribePort answers UART_ERR_PORT_RANGE for
  // it even when the buffer is null too.
  if (SlotOf(port) != nullptr && (buffer == nullptr || size == 0)) return UART_ERR_ARGUMENT;
  UartPortFacts facts{};
  if (const uint16_t code = UartDescribePort(port, UART_DESCRIBE_NOW, &facts, buffer, size, nullptr, 0); code != UART_OK) {
    return code;
  }
  // Filled in before the result is chosen, so the caller learns the count even with
  // UART_ERR_NO_DEVICE.
  if (found != nullptr) *found = facts.found;
  return facts.pathLength == 0 ? UART_ERR_NO_DEVICE : UART_OK;
}

uint16_t UART_CALL UartDescribePort(int8_t port, uint8_t which, UartPortFacts* facts, char* path, uint16_t pathSize,
                                    char* name, uint16_t nameSize) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  if (const uint16_t code = StartDescribing(which, facts, {path, pathSize}, {name, nameSize}); code != UART_OK) {
    return code;
  }
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    // For UART_DESCRIBE_NOW only the device is filled in; the attempt's other members keep their
    // defaults, as no open took place.
    const adapter::PortSlot::Attempt attempt =
        which == UART_DESCRIBE_NOW
            ? adapter::PortSlot::Attempt{adapter::DeviceOfPort(port, adapter::SearchAge::RecentWillDo)}
            : slot->LastAttempt();
    // `shown` points into `attempt`, which must stay alive until the facts are written. The
    // lengths come from the full texts: "COM5" with pathSize 4 arrives as "COM" with pathLength 4,
    // so 5 is enough next time. ClosingLeftMs gets the unshortened path.
    const std::string_view shown = ShownName(attempt.device.path);
    CopyCut(shown, path, pathSize);
    CopyCut(attempt.device.systemName, name, nameSize);
    *facts = {LengthOf(shown.size()), LengthOf(attempt.device.systemName.size()), CountOf(attempt.device.found),
              attempt.device.chosenBy, attempt.refusedBy, ClosingLeftMs(attempt.device.path)};
    return UART_OK;
  });
}

uint16_t UART_CALL UartDescribeDialect(int8_t port, uint8_t which, UartDialectFacts* facts, char* setting,
                                       uint16_t settingSize, char* answer, uint16_t answerSize) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  if (const uint16_t code = StartDescribing(which, facts, {setting, settingSize}, {answer, answerSize});
      code != UART_OK) {
    return code;
  }
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    adapter::PortSlot::Attempt attempt;
    if (which == UART_DESCRIBE_NOW) {
      // Only the setting is read, so no failed command from an earlier open shows up in this
      // answer.
      attempt.dialect = adapter::DialectSettingOf(port);
    } else {
      attempt = slot->LastAttempt();
    }
    // Taken for either `which`, so the refused count and last answer do not depend on it. One
    // snapshot gives both the answer's text and its length, which therefore agree.
    const adapter::SerialPort::ReceivedFacts received = slot->Received();
    // Empty when the setting names no dialect; the facts then say UART_DIALECT_INVALID with bit
    // rate and digit 0, while the setting's text is still handed back.
    const std::optional<adapter::Dialect>& dialect = attempt.dialect.dialect;
    CopyCut(attempt.dialect.text, setting, settingSize);
    CopyCut(received.lastAnswer, answer, answerSize);
    *facts = {received.refused,
              dialect ? dialect->BitRate() : 0,
              LengthOf(attempt.dialect.text.size()),
              LengthOf(received.lastAnswer.size()),
              dialect ? dialect->kind : std::uint8_t{UART_DIALECT_INVALID},
              attempt.failedCommand,
              attempt.failedAnswer,
              dialect && dialect->IsSlcan() ? dialect->slcanRateCode : std::uint8_t{0}};
    return UART_OK;
  });
}

}  // extern "C"
