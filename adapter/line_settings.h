#pragma once

#include <cstdint>

namespace adapter {

// The five settings of an open, in the caller's codes.
struct LineSettings {
  std::int32_t baud = 115200;  // 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600
  std::uint8_t dataBits = 8;   // 5..8
  std::uint8_t parity = 0;     // 0 none, 1 odd, 2 even
  std::uint8_t stopBits = 0;   // 0 one, 1 one and a half, 2 two
};

// The first of `settings` the library cannot express exactly on any device
// (a UART_SETTING_* value of uart.h), or UART_SETTING_UNKNOWN when all can be:
// a rate other than the eight, data bits outside 5..8, a parity or stop-bits
// code outside the table, 1.5 stop bits with 6 to 8 data bits, 2 with 5.
std::uint16_t UnexpressibleSetting(const LineSettings& settings);

}  // namespace adapter
