#pragma once

#include <cstddef>

namespace adapter {

// What waits in a port's send queue, the line being sent included.
struct SendQueueLoad {
  std::size_t lines = 0;
  std::size_t bytes = 0;
};

// Whether a line of `lineBytes` (its CRs included) joins the queue: while
// something waits, only within UART_MAX_QUEUED_LINES lines and
// UART_MAX_QUEUED_BYTES bytes; a line of any length when nothing waits, so no
// line is too long to send. A line refused is refused whole.
bool SendQueueTakes(SendQueueLoad waiting, std::size_t lineBytes);

}  // namespace adapter
