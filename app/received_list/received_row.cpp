/*
 * Turns one message into cell texts, choosing the format by what kReceivedColumns says the column
 * shows, not by its position. The column is not range-checked here, so callers must pass a valid
 * one.
 */
#include "app/received_list/received_row.h"

#include <cstdio>

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Holds 15 characters and the terminator; snprintf cuts anything longer.
  char text[16];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string DataByteText(const CanMessage& message, int byte) {
  // A remote frame shows no bytes whatever its DLC. The column table stops at byte 7, so a larger
  // DLC reads no further.
  const bool shown = byte < message.DLC && message.RTR == 0;
  return shown ? Format("%02X", static_cast<unsigned>(message.Data[byte])) : kBlankCellText;
}

}  // namespace

std::string ReceivedCellText(int number, const CanMessage& message, int column) {
  const ReceivedColumn& shown = kReceivedColumns[static_cast<std::size_t>(column)];
  switch (shown.shows) {
    case CellShows::Number:
      return Format("%d", number);
    case CellShows::IdLength:
      return message.Mode != 0 ? "29-Bit" : "11-Bit";
    case CellShows::Id:
      return Format("%lX", static_cast<unsigned long>(message.ID));
    case CellShows::Remote:
      return message.RTR != 0 ? "Y" : "N";
    case CellShows::DataLength:
      return Format("%d", static_cast<int>(message.DLC));
    case CellShows::DataByte:
      return DataByteText(message, shown.byte);
  }
  return {};
}
