#pragma once

// The texts of one row of the received list, cell by cell as its columns
// (received_columns.h) show them.

#include <string>

#include "app/received_list/received_columns.h"
#include "can/can_message.h"

// The text of a data cell the frame has no byte for.
inline constexpr const char* kBlankCellText = " ";

// Text of cell `column` (0 to kReceivedColumnCount - 1) of the row numbered
// `number` for `message`, by what the column shows:
//   "%d" number, "29-Bit"/"11-Bit", "%lX" identifier, "Y"/"N", "%d" DLC as decoded,
//   then D0..D7: "%02X" of each byte below DLC of a data frame, else kBlankCellText.
// Example: 0, extended data frame 0x1ABCDEF with DLC 3 and bytes 01 A0 FF gives
//   "0" "29-Bit" "1ABCDEF" "N" "3" "01" "A0" "FF" " " " " " " " " " ".
// Every text fits the string's own storage (no allocation).
std::string ReceivedCellText(int number, const CanMessage& message, int column);
