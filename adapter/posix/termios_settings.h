#pragma once

#include <termios.h>

#include <optional>

#include "adapter/line_settings.h"

namespace adapter {

// The raw-mode termios that carries `settings`, or nothing for settings
// UnexpressibleSetting refuses. (2 stop bits with 5 data bits among them:
// termios says CS5|CSTOPB for both, and a 16550-style UART sends 1.5 for it.)
// Built: no echo, no canonical mode, no signals, no output processing, no flow
// control; CREAD|CLOCAL|HUPCL (the modem lines drop on close, so the adapter
// sees the console go away); breaks ignored; with parity, input parity is
// checked and characters with a parity error are dropped; VMIN 1, VTIME 0, so
// that with O_NONBLOCK an empty read is EAGAIN and a read of 0 means hang-up.
std::optional<termios> BuildTermios(const LineSettings& settings);

}  // namespace adapter
