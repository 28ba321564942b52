#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adapter {

// What a port speaks on the wire: the console's own CAN lines, or slcan at a
// CAN bit rate.
struct Dialect {
  std::uint8_t kind = 0;           // UART_DIALECT_CONSOLE or UART_DIALECT_SLCAN
  std::uint8_t slcanRateCode = 6;  // slcan: the digit of its S command (S6: 500 kbit/s)

  bool IsSlcan() const;
  // The CAN bit rate in bit/s; 0 for the console's lines.
  std::uint32_t BitRate() const;
};

// A value of UART_DIALECT<n>: "" or "console"; "slcan" or "slcan:RATE" with
// RATE one of 10k 20k 50k 100k 125k 250k 500k 800k 1M (any case) or the same
// in bit/s. Nothing for any other text.
std::optional<Dialect> ParseDialect(std::string_view text);

// UART_DIALECT<port> as it reads now, and the dialect it names (none when it names none).
struct DialectSetting {
  std::string text;
  std::optional<Dialect> dialect;
};
DialectSetting DialectSettingOf(int port);

}  // namespace adapter
