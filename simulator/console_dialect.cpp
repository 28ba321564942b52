/*
 * Translates between text lines and CAN messages through the line codec, keeping no state between
 * calls.
 */
#include "simulator/console_dialect.h"

#include "can/can_line.h"

namespace simulator {

WireDialect::Reply ConsoleDialect::Take(std::string_view line) {
  const DecodeResult decoded = DecodeCanLine(line);
  // A DLC larger than Data can hold is dropped like a line that is no message: the reply is empty.
  if (decoded.outcome != DecodeOutcome::Message || decoded.message.DLC > decoded.message.Data.size()) return {};
  return {{}, decoded.message};
}

std::string ConsoleDialect::FrameLine(const CanMessage& message, std::chrono::milliseconds) const {
  return EncodeCanLine(message.Mode, message.ID, message.RTR, message.DLC, message.Data);
}

}  // namespace simulator
