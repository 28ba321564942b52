#pragma once

#include <termios.h>

#include <optional>

#include "adapter/line_settings.h"

namespace adapter {

// The raw-mode termios that carries `settings`, or nothing when the settings
// cannot be expressed exactly:
//   - a baud rate other than the eight of LineSettings (never rounded to a neighbour);
//   - data bits outside 5..8, a parity or stop-bits code outside the table;
//   - 1.5 stop bits with 6, 7 or 8 data bits (hardware has 1.5 only with 5);
//   - 2 stop bits with 5 data bits: termios says CS5|CSTOPB for both, and a
//     16550-style UART sends 1.5 for it, so 2 would be silently replaced.
// Built: no echo, no canonical mode, no signals, no output processing, no flow
// control; CREAD|CLOCAL|HUPCL (the modem lines drop on close, so the adapter
// sees the console go away); breaks ignored; with parity, input parity is
// checked and characters with a parity error are dropped; VMIN 1, VTIME 0, so
// that with O_NONBLOCK an empty read is EAGAIN and a read of 0 means hang-up.
std::optional<termios> BuildTermios(const LineSettings& settings);

}  // namespace adapter
