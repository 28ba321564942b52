/*
 * Plays the serial library in memory for tests. The setters fill one shared State with scripted
 * results; open, close, write, waiting and read first log themselves there and then answer from
 * it, while the describe and refused queries leave no log entry. At most one port is open at a
 * time, and close, write, waiting and read refuse any other. Scripted results outlive open and
 * close until they are replaced, read or cleared by Reset.
 */
#include "tests/uart_recorder/uart_recorder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "adapter/uart.h"

namespace uart_recorder {
namespace {

struct State {
  std::mutex mutex;
  std::vector<Call> calls;
  std::deque<std::optional<std::string>> received;
  std::uint16_t openResult = UART_OK;
  std::uint16_t writeResult = UART_OK;  // of a write to the open port
  int openPort = 0;  // 0: no port open
  std::map<int, PortDescription> now;  // by port; 0: every other port
  std::map<int, PortDescription> lastOpen;
  std::uint16_t refusedSetting = UART_SETTING_UNKNOWN;
};

// Built on first use. The reference comes unlocked: callers take the mutex before they touch any
// other field.
State& state() {
  static State s;
  return s;
}

// The caller must hold the mutex, which is not recursive. The flag passed in is overwritten here,
// and port 0 never counts as open. With port 3 open, a write to 3 yields true and one to 4 false,
// yet both are logged.
bool Record(Call call) {
  State& s = state();
  call.portWasOpen = s.openPort != 0 && s.openPort == call.port;
  s.calls.push_back(std::move(call));
  return s.calls.back().portWasOpen;
}

}  // namespace

void Reset() {
  // Cleared field by field because the mutex makes State unassignable; a field added there needs
  // its default restored here too.
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
  s.received.clear();
  s.openResult = UART_OK;
  s.writeResult = UART_OK;
  s.openPort = 0;
  s.now.clear();
  s.lastOpen.clear();
  s.refusedSetting = UART_SETTING_UNKNOWN;
}

std::vector<Call> Calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

std::vector<Call> CallsOf(const std::string& op) {
  std::vector<Call> selected;
  // Calls takes the lock itself and returns a copy, so moving entries out leaves the log intact.
  for (Call& call : Calls()) {
    if (call.op == op) selected.push_back(std::move(call));
  }
  return selected;
}

void SetOpenResult(std::uint16_t code) {
  std::lock_guard lock(state().mutex);
  state().openResult = code;
}

void SetWriteResult(std::uint16_t code) {
  std::lock_guard lock(state().mutex);
  state().writeResult = code;
}

void SetDescription(std::uint8_t which, int port, const PortDescription& description) {
  std::lock_guard lock(state().mutex);
  (which == UART_DESCRIBE_NOW ? state().now : state().lastOpen)[port] = description;
}

namespace {

// What is set for COM<port>, else for every port, else the default.
PortDescription DescriptionOf(const std::map<int, PortDescription>& set, int port) {
  // With entries for 0 and 2, port 2 gets its own and port 5 gets that of 0.
  for (const int key : {port, 0}) {
    if (const auto found = set.find(key); found != set.end()) return found->second;
  }
  return {};
}

}  // namespace

void SetRefusedSetting(std::uint16_t setting) {
  std::lock_guard lock(state().mutex);
  state().refusedSetting = setting;
}

void QueueReceived(std::optional<std::string> line) {
  std::lock_guard lock(state().mutex);
  state().received.push_back(std::move(line));
}

std::size_t PendingReceived() {
  std::lock_guard lock(state().mutex);
  return state().received.size();
}

}  // namespace uart_recorder

using uart_recorder::Call;
using uart_recorder::state;

extern "C" {

uint16_t UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Logged before openPort changes, so portWasOpen tells whether this port was open already. A
  // failed open leaves the earlier port open.
  uart_recorder::Record({"open", port, {baud, dataBits, parity, stopBits}, {}, false});
  if (s.openResult == UART_OK) s.openPort = port;
  return s.openResult;
}

uint16_t UartClose(int8_t port) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const bool wasOpen = uart_recorder::Record({"close", port, {}, {}, false});
  if (wasOpen) s.openPort = 0;
  return wasOpen ? UART_OK : UART_ERR_NOT_OPEN;
}

uint16_t UartWrite(int8_t port, const char* text, int32_t mode) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const bool open = uart_recorder::Record({"write", port, {mode}, text ? text : "<null>", false});
  return open ? s.writeResult : std::uint16_t{UART_ERR_NOT_OPEN};
}

int32_t UartDataWaiting(int32_t port) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The error is negated to stand apart from a count. The count is of entries: two lines and a
  // nullopt give 3.
  if (!uart_recorder::Record({"waiting", port, {}, {}, false})) return -UART_ERR_NOT_OPEN;
  return static_cast<int32_t>(s.received.size());
}

uint16_t UartRead(int8_t port, char* buffer, uint16_t lineChars, uint16_t reserved, uint16_t* outWord) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (!uart_recorder::Record({"read", port, {lineChars, reserved}, {}, false})) return UART_ERR_NOT_OPEN;
  if (s.received.empty()) return UART_ERR_NO_LINE;
  std::optional<std::string> entry = std::move(s.received.front());
  s.received.pop_front();
  // The entry is already removed, so a scripted failure happens once; buffer and outWord stay
  // untouched.
  if (!entry) return UART_ERR_IO;
  // The cut is at UART_LINE_CHARS, as lineChars is only logged, so the buffer needs room for that
  // many characters and the terminator.
  const std::size_t n = std::min<std::size_t>(entry->size(), UART_LINE_CHARS);
  std::memcpy(buffer, entry->data(), n);
  buffer[n] = '\0';
  if (outWord) *outWord = static_cast<uint16_t>(n);
  return UART_OK;
}

uint64_t UartDroppedLines(int8_t) { return 0; }

uint64_t UartRefusedLines(int8_t port) {
  std::lock_guard lock(state().mutex);
  return uart_recorder::DescriptionOf(state().now, port).refusedLines;
}

// Queries that open nothing: not recorded, so call lists show only what touches a port.
namespace {

void CopyCut(const std::string& text, char* buffer, uint16_t size) {
  // Size 0 must leave first, because size - 1u would wrap to a huge limit. Otherwise a text of 10
  // characters with size 8 is cut to 7 plus the terminator.
  if (size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

uint16_t UartPortDevice(int8_t port, char* buffer, uint16_t size, uint16_t* found) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const uart_recorder::PortDescription now = uart_recorder::DescriptionOf(s.now, port);
  CopyCut(now.path, buffer, size);
  if (found) *found = now.found;
  return now.path.empty() ? UART_ERR_NO_DEVICE : UART_OK;
}

uint16_t UartDescribePort(int8_t port, uint8_t which, UartPortFacts* facts, char* path, uint16_t pathSize, char* name,
                          uint16_t nameSize) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const uart_recorder::PortDescription d = uart_recorder::DescriptionOf(which == UART_DESCRIBE_NOW ? s.now : s.lastOpen, port);
  // The facts below carry the full lengths, so a caller can tell when path or name was cut.
  CopyCut(d.path, path, pathSize);
  CopyCut(d.name, name, nameSize);
  *facts = {static_cast<uint32_t>(d.path.size()), static_cast<uint32_t>(d.name.size()), d.found, d.chosenBy,
            d.refusedBy, d.closingLeftMs};
  return UART_OK;
}

uint16_t UartDescribeDialect(int8_t port, uint8_t which, UartDialectFacts* facts, char* setting, uint16_t settingSize,
                             char* answer, uint16_t answerSize) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const uart_recorder::PortDescription d = uart_recorder::DescriptionOf(which == UART_DESCRIBE_NOW ? s.now : s.lastOpen, port);
  CopyCut(d.dialectSetting, setting, settingSize);
  CopyCut(d.lastAnswer, answer, answerSize);
  *facts = {d.refusedLines, d.bitRate, static_cast<uint32_t>(d.dialectSetting.size()),
            static_cast<uint32_t>(d.lastAnswer.size()), d.dialect, d.failedCommand, d.failedAnswer, d.bitRateDigit};
  return UART_OK;
}

uint16_t UartRefusedSetting(int8_t) {
  std::lock_guard lock(state().mutex);
  return state().refusedSetting;
}

}  // extern "C"
