#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "adapter/line_settings.h"

namespace adapter {

// `current` (the port's DCB as GetCommState gave it) changed to carry
// `settings`, or nothing for settings UnexpressibleSetting refuses (Windows
// would take any baud rate and the driver round it).
// Built: binary mode, no flow control of any kind (CTS, DSR, XON/XOFF), DTR
// and RTS raised while open, NUL bytes kept, no abort on error; with parity,
// a character with a parity error is replaced by NUL, which the line framing
// skips, so it is dropped as on Linux.
std::optional<DCB> BuildDcb(const LineSettings& settings, const DCB& current);

// Whether `actual`, read back with GetCommState after SetCommState, carries
// what `wanted` asked for: baud rate, data bits, parity, stop bits, and flow
// control off. A driver that silently replaced one of them is caught here.
bool SettingsTaken(const DCB& wanted, const DCB& actual);

// Which setting (UART_SETTING_* of uart.h) `actual` does not carry: baud
// rate, data bits, parity, stop bits; UART_SETTING_UNKNOWN when the
// difference is elsewhere (flow control).
std::uint16_t SettingNotTaken(const DCB& wanted, const DCB& actual);

}  // namespace adapter
