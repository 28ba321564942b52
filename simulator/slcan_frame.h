#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "can/can_message.h"

namespace simulator {

// slcan frame lines, without their CR. The fields sit where the console's lines have them;
// only the letters differ:
//
//   slcan   console   frame
//   t       t         11-bit data     t iii L dd..
//   r       T         11-bit remote   r iii L
//   T       e         29-bit data     T iiiiiiii L dd..
//   R       E         29-bit remote   R iiiiiiii L
//
// Parsing, through the serial library's translation, is as strict as an adapter is with
// what it is asked to send: an identifier of exactly 3 (t, r) or 8 (T, R) hex digits within
// 11 or 29 bits, a DLC digit 0..8, then exactly 2 x DLC hex digits for a data frame and
// nothing for a remote frame; hex digits in either case. Anything else gives nothing.
std::optional<CanMessage> ParseSlcanFrame(std::string_view line);

// The line of `message` (Mode, RTR, ID and DLC 0..8 as for EncodeCanLine), upper-case hex.
std::string SlcanFrameLine(const CanMessage& message);

}  // namespace simulator
