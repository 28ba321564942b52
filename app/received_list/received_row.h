#pragma once

// The texts of one row of the received list: number, identifier length,
// identifier, remote flag, data length and the eight data cells.

#include <array>
#include <string>

#include "can/can_message.h"

inline constexpr int kReceivedColumns = 13;

// The text of a data cell the frame has no byte for.
inline constexpr const char* kBlankCellText = " ";

using ReceivedRowCells = std::array<std::string, kReceivedColumns>;

// Text of cell `column` (0 to 12) of the row numbered `number` for `message`:
//   "%d" number, "29-Bit"/"11-Bit", "%lX" identifier, "Y"/"N", "%d" DLC as decoded,
//   then D0..D7: "%02X" of each byte below DLC of a data frame, else kBlankCellText.
// Example: 0, extended data frame 0x1ABCDEF with DLC 3 and bytes 01 A0 FF gives
//   "0" "29-Bit" "1ABCDEF" "N" "3" "01" "A0" "FF" " " " " " " " " " ".
// Every text fits the string's own storage (no allocation).
std::string ReceivedCellText(int number, const CanMessage& message, int column);

// All 13 cells of that row.
ReceivedRowCells BuildReceivedRow(int number, const CanMessage& message);
