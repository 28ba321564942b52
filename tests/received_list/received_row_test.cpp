/*
 * Checks ReceivedCellText a whole row at a time against a table of messages. RowOf asks for each
 * column's cell in turn. The test compares the resulting array with the case's expected cells, so
 * one failure shows the complete row.
 */
#include "app/received_list/received_row.h"

#include <gtest/gtest.h>

namespace {

using RowCells = std::array<std::string, kReceivedColumnCount>;

RowCells RowOf(int number, const CanMessage& message) {
  RowCells cells;
  for (int column = 0; column < kReceivedColumnCount; ++column) cells[column] = ReceivedCellText(number, message, column);
  return cells;
}

CanMessage Message(std::uint16_t mode, std::uint32_t id, std::uint16_t rtr, std::uint16_t dlc,
                   std::array<std::uint8_t, 8> data = {}) {
  return CanMessage{mode, id, rtr, dlc, data};
}

struct RowCase {
  const char* name;
  int number;
  CanMessage message;
  RowCells cells;
};

// Blank cells are one space, not an empty string; a list with too few texts would end in empty
// strings, which do not match. In the first case DLC 3 limits the data shown: 01, A0 and FF
// appear, while the fourth byte, 0x55, is held but its cell stays blank.
const RowCase kRowCases[] = {
    {"extended data frame, three bytes", 0, Message(1, 0x1ABCDEF, 0, 3, {0x01, 0xA0, 0xFF, 0x55}),
     {"0", "29-Bit", "1ABCDEF", "N", "3", "01", "A0", "FF", " ", " ", " ", " ", " "}},
    {"remote frame shows no data whatever Data holds", 7, Message(0, 0x123, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
     {"7", "11-Bit", "123", "Y", "8", " ", " ", " ", " ", " ", " ", " ", " "}},
    {"identifier without leading zeros, DLC 0", 499, Message(0, 0x005, 0, 0),
     {"499", "11-Bit", "5", "N", "0", " ", " ", " ", " ", " ", " ", " ", " "}},
    {"identifier 0 and small bytes zero-filled", 12, Message(0, 0, 0, 2, {0x0A, 0x00}),
     {"12", "11-Bit", "0", "N", "2", "0A", "00", " ", " ", " ", " ", " ", " "}},
    {"identifier beyond 29 bits is shown whole", 1, Message(1, 0xFFFFFFFF, 0, 1, {0xFF}),
     {"1", "29-Bit", "FFFFFFFF", "N", "1", "FF", " ", " ", " ", " ", " ", " ", " "}},
    {"DLC above 8 shows as read with eight data cells", 2,
     Message(1, 0x1FFFFFFF, 0, 9, {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87}),
     {"2", "29-Bit", "1FFFFFFF", "N", "9", "10", "21", "32", "43", "54", "65", "76", "87"}},
    {"nonzero mode and flag values count as set", 3, Message(2, 0x7FF, 5, 15),
     {"3", "29-Bit", "7FF", "Y", "15", " ", " ", " ", " ", " ", " ", " ", " "}},
};

TEST(ReceivedRow, CellsFollowTheColumnFormats) {
  for (const RowCase& c : kRowCases) {
    // EXPECT, unlike ASSERT, lets the remaining cases run after a mismatch.
    EXPECT_EQ(RowOf(c.number, c.message), c.cells) << c.name;
  }
}

}  // namespace
