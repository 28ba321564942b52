/*
 * Decides admission from the waiting load alone, keeping no state.
 */
#include "adapter/send_admission.h"

#include "adapter/uart.h"

namespace adapter {

bool SendQueueTakes(SendQueueLoad waiting, std::size_t lineBytes) {
  if (waiting.lines == 0) return true;
  // The byte limit is inclusive: a line that lands exactly on it joins.
  return waiting.lines < UART_MAX_QUEUED_LINES && waiting.bytes + lineBytes <= UART_MAX_QUEUED_BYTES;
}

}  // namespace adapter
