/*
 * Turns one message into the thirteen text cells of a table row: five header cells, then eight
 * data cells.
 */
#include "can/received_row.h"

#include <cstdio>

namespace {

constexpr int kFirstDataColumn = 5;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // The longest text is a negative int of eleven characters, which fits with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

ReceivedRowCells BuildReceivedRow(int number, const CanMessage& message) {
  ReceivedRowCells cells;
  cells[0] = Format("%d", number);
  cells[1] = message.Mode != 0 ? "29-Bit" : "11-Bit";
  cells[2] = Format("%lX", static_cast<unsigned long>(message.ID));
  cells[3] = message.RTR != 0 ? "Y" : "N";
  cells[4] = Format("%d", static_cast<int>(message.DLC));
  for (int i = 0; i < 8; ++i) {
    // A remote frame shows no bytes whatever its DLC.
    const bool shown = i < message.DLC && message.RTR == 0;
    cells[kFirstDataColumn + i] = shown ? Format("%02X", static_cast<unsigned>(message.Data[i])) : " ";
  }
  return cells;
}
