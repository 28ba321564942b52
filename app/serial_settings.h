#pragma once

// The line settings of the port the window opens.

#include <cstdint>

// The five serial line settings; COMPort is the port of every library call.
struct TSerialSettings {
  std::int8_t COMPort;       // 1 to 9
  std::int32_t COMBaud;      // bits per second
  std::uint8_t COMDataBits;  // 5 to 8
  std::uint8_t COMParity;    // 0 none, 1 odd, 2 even
  std::uint8_t COMStopBits;  // 0 one, 1 one and a half, 2 two
};
