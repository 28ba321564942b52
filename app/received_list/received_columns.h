#pragma once

// The received list's columns, left to right: the one place that says which
// column shows what, under which header and how aligned. The row's cell texts
// (received_row.h), the list's model and with it the headers screen readers
// name each cell by read it.

#include <array>
#include <cstddef>

// What a column's cells show of a row.
enum class CellShows { Number, IdLength, Id, Remote, DataLength, DataByte };

// How a column's header and cells sit horizontally; vertically they are centred.
enum class ColumnAlignment { Left, Center };

struct ReceivedColumn {
  const char* header;
  ColumnAlignment alignment;
  CellShows shows;
  int byte = 0;  // for DataByte: which byte of the frame's data
};

inline constexpr std::array kReceivedColumns{
    ReceivedColumn{"No.", ColumnAlignment::Left, CellShows::Number},
    ReceivedColumn{"Mode", ColumnAlignment::Center, CellShows::IdLength},
    ReceivedColumn{"ID", ColumnAlignment::Center, CellShows::Id},
    ReceivedColumn{"RTR", ColumnAlignment::Center, CellShows::Remote},
    ReceivedColumn{"DLen", ColumnAlignment::Center, CellShows::DataLength},
    ReceivedColumn{"D0", ColumnAlignment::Center, CellShows::DataByte, 0},
    ReceivedColumn{"D1", ColumnAlignment::Center, CellShows::DataByte, 1},
    ReceivedColumn{"D2", ColumnAlignment::Center, CellShows::DataByte, 2},
    ReceivedColumn{"D3", ColumnAlignment::Center, CellShows::DataByte, 3},
    ReceivedColumn{"D4", ColumnAlignment::Center, CellShows::DataByte, 4},
    ReceivedColumn{"D5", ColumnAlignment::Center, CellShows::DataByte, 5},
    ReceivedColumn{"D6", ColumnAlignment::Center, CellShows::DataByte, 6},
    ReceivedColumn{"D7", ColumnAlignment::Center, CellShows::DataByte, 7},
};

inline constexpr int kReceivedColumnCount = static_cast<int>(kReceivedColumns.size());
