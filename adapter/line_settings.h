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

}  // namespace adapter
