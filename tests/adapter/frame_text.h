#pragma once

#include <optional>
#include <string>

#include "can/can_line.h"

namespace test {

// A frame as the console's line writes it, "" for none: frames compare by their text.
inline std::string ConsoleLineOf(const std::optional<CanMessage>& frame) {
  return frame ? EncodeCanLine(frame->Mode, frame->ID, frame->RTR, frame->DLC, frame->Data) : "";
}

}  // namespace test
