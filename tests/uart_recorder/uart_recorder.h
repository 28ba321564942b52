#pragma once

// A recording stand-in for the serial library: it implements the calls of
// adapter/uart.h, records every call with its arguments in order, and serves
// scripted results. Link it instead of the real library.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace uart_recorder {

struct Call {
  std::string op;               // "open", "close", "write", "waiting", "read"
  std::int64_t port = 0;
  std::vector<std::int64_t> args;  // the numeric arguments after the port, in order
  std::string text;             // write: the text passed
  bool portWasOpen = false;     // whether the stand-in had the port open at the call
};

// Forgets all calls and scripted results; no port is open.
void Reset();
// Every call so far, in order. Safe while another thread calls the library.
std::vector<Call> Calls();
// Calls with the given op.
std::vector<Call> CallsOf(const std::string& op);

// The result of the next opens (default UART_OK).
void SetOpenResult(std::uint16_t code);
// The result of the next writes to the open port (default UART_OK; a port not open answers UART_ERR_NOT_OPEN).
void SetWriteResult(std::uint16_t code);

// What UartDescribePort and UartDescribeDialect tell of COM<port>, or of
// every port not set on its own for port 0 (default: no device, 0 found,
// chosen by the search, refused by nobody, the console's own lines);
// UartPortDevice answers as UART_DESCRIBE_NOW does.
struct PortDescription {
  std::string path;
  std::string name;
  std::uint16_t found = 0;
  std::uint8_t chosenBy = 1;   // UART_CHOSEN_BY_SEARCH
  std::uint8_t refusedBy = 0;  // UART_REFUSED_BY_NOBODY
  std::uint8_t dialect = 0;    // UART_DIALECT_CONSOLE
  std::uint32_t bitRate = 0;
  std::uint8_t bitRateDigit = 0;
  std::string dialectSetting{};
  std::uint8_t failedCommand = 0;  // UART_SLCAN_NONE
  std::uint8_t failedAnswer = 0;   // UART_ANSWER_NONE
  std::uint64_t refusedLines = 0;
  std::string lastAnswer{};
  std::uint32_t closingLeftMs = 0;  // of the previous close of the device
};
void SetDescription(std::uint8_t which, int port, const PortDescription& description);

// What UartRefusedSetting answers (default UART_SETTING_UNKNOWN).
void SetRefusedSetting(std::uint16_t setting);

// Scripts received data: each entry is a line read delivers whole, or
// std::nullopt for one failing read (data-waiting still answers nonzero).
void QueueReceived(std::optional<std::string> line);
// Entries scripted and not yet read.
std::size_t PendingReceived();

}  // namespace uart_recorder
