#pragma once

// Numbered CAN lines for receive tests over a pseudo-terminal. Line n is an
// 11-bit data frame with DLC 8 whose identifier is n % 1000 and whose data are
// n in 16 decimal digits, written as hexadecimal digit pairs:
//   n = 123456  ->  "t4568" "0000000000123456"
// Every character after the letter is a decimal digit, so a line cut anywhere
// (by the flush of a port open) leaves a rest that is no message line: it can
// never pass for another frame.

#include <cstdint>
#include <optional>
#include <string>

#include "can/can_message.h"

std::string NumberedLine(std::uint64_t number);

// The number of a message decoded from a numbered line, or nothing for any
// other message.
std::optional<std::uint64_t> NumberOf(const CanMessage& message);
