// The five C operations on top of one PortSlot per COM port. No exception
// leaves them: a failure the library did not foresee (no memory, no thread)
// answers UART_ERR_IO.
#include "adapter/uart.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "adapter/port_slot.h"
#include "adapter/serial_device.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 9;

// Maps a COM number to its slot: port 1 gives index 0, port 9 index 8. The range is tested on the
// signed number, so a port of -1 is refused before the cast to std::size_t could turn it into a
// huge index. The array is built by the first call, which C++ makes safe between threads.
adapter::PortSlot* SlotOf(int port) {
  static std::array<adapter::PortSlot, kLastPort> slots;
  if (port < kFirstPort || port > kLastPort) return nullptr;
  return &slots[static_cast<std::size_t>(port - kFirstPort)];
}

// Runs `call`, answering `failure` if it throws.
template <typename Result, typename Call>
Result Guarded(Result failure, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

// The device as the operator knows it: Windows' device namespace prefix \\.\ is not shown.
std::string_view ShownName(std::string_view path) {
  constexpr std::string_view kDeviceNamespace = "\\\\.\\";
  // `\\.\COM3` becomes `COM3`; a path without the prefix passes unchanged. The result points into
  // `path`, so it must not outlive that string.
  if (path.starts_with(kDeviceNamespace)) path.remove_prefix(kDeviceNamespace.size());
  return path;
}

}  // namespace

extern "C" {

uint16_t UART_CALL UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  // The result type is spelled out because UART_ERR_IO is an enumerator: deduced from it, Result
  // would be the enum and not uint16_t. Resolving the device stays inside the guard, since
  // building its path can throw.
  return Guarded<uint16_t>(UART_ERR_IO, [&] {
    return slot->Open(adapter::ResolvePortDevice(port, adapter::SearchAge::Now).path, {baud, dataBits, parity, stopBits});
  });
}

uint16_t UART_CALL UartClose(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  return Guarded<uint16_t>(UART_ERR_IO, [&] { return slot->Close(); });
}

uint16_t UART_CALL UartWrite(int8_t port, const char* text, int32_t /*mode: both modes are sent alike*/) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_ERR_PORT_RANGE;
  if (text == nullptr) return UART_ERR_ARGUMENT;
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    // `open` lives until the lambda returns, so a close on another thread waits for the Write
    // below.
    adapter::PortSlot::Use open{*slot};
    if (!open) return UART_ERR_NOT_OPEN;
    return open->Write(text);
  });
}

int32_t UART_CALL UartDataWaiting(int32_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  // Codes are negated because zero and above are line counts. The port is a full int32_t here, so
  // 257 is refused and does not wrap to 1.
  if (slot == nullptr) return -UART_ERR_PORT_RANGE;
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
    // No size goes along, as lineChars is ignored: the buffer needs UART_LINE_CHARS + 1 = 101
    // bytes.
    return open->ReadLine(buffer, outWord);
  });
}

uint64_t UART_CALL UartDroppedLines(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return 0;
  // Asks the slot without a Use, so the count can still be read after close.
  return Guarded<uint64_t>(0, [&] { return slot->DroppedLines(); });
}

uint16_t UART_CALL UartRefusedSetting(int8_t port) {
  adapter::PortSlot* slot = SlotOf(port);
  if (slot == nullptr) return UART_SETTING_UNKNOWN;
  return Guarded<uint16_t>(UART_SETTING_UNKNOWN, [&] { return slot->RefusedSetting(); });
}

uint16_t UART_CALL UartPortDevice(int8_t port, char* buffer, uint16_t size, uint16_t* found) {
  if (SlotOf(port) == nullptr) return UART_ERR_PORT_RANGE;
  if (buffer == nullptr || size == 0) return UART_ERR_ARGUMENT;
  // Emptied before the guarded part, so that a throw leaves the caller an empty text.
  buffer[0] = '\0';
  return Guarded<uint16_t>(UART_ERR_IO, [&]() -> uint16_t {
    const adapter::PortDevice device = adapter::ResolvePortDevice(port, adapter::SearchAge::RecentWillDo);
    const std::string_view shown = ShownName(device.path);
    // One byte is kept for the NUL: with size 4, `COM3` is cut to `COM`. Size 0 was refused above,
    // so the subtraction cannot wrap.
    const std::size_t copied = std::min<std::size_t>(shown.size(), size - 1u);
    std::memcpy(buffer, shown.data(), copied);
    buffer[copied] = '\0';
    if (found != nullptr) *found = static_cast<uint16_t>(std::min<std::size_t>(device.found, UINT16_MAX));
    return device.path.empty() ? UART_ERR_NO_DEVICE : UART_OK;
  });
}

}  // extern "C"
