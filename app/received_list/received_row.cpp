/*
 * Turns a message into the texts of its list row: ReceivedCellText formats one cell, and
 * BuildReceivedRow calls it for each column in order.
 */
#include "app/received_list/received_row.h"

#include <cstdio>

namespace {

constexpr int kFirstDataColumn = 5;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // The longest 32-bit decimal, -2147483648, takes 11 of the 15 usable characters; snprintf cuts
  // off longer text.
  char text[16];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string ReceivedCellText(int number, const CanMessage& message, int column) {
  switch (column) {
    case 0:
      return Format("%d", number);
    case 1:
      return message.Mode != 0 ? "29-Bit" : "11-Bit";
    case 2:
      return Format("%lX", static_cast<unsigned long>(message.ID));
    case 3:
      return message.RTR != 0 ? "Y" : "N";
    case 4:
      return Format("%d", static_cast<int>(message.DLC));
    default: {
      const int i = column - kFirstDataColumn;
      // With DLC 3, columns 5 to 7 show bytes 0 to 2 and column 8 is blank.
      const bool shown = i < message.DLC && message.RTR == 0;
      return shown ? Format("%02X", static_cast<unsigned>(message.Data[i])) : kBlankCellText;
    }
  }
}

ReceivedRowCells BuildReceivedRow(int number, const CanMessage& message) {
  ReceivedRowCells cells;
  for (int column = 0; column < kReceivedColumns; ++column) cells[column] = ReceivedCellText(number, message, column);
  return cells;
}
