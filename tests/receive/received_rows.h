#pragma once

// Reading the window's received list in tests: the cells' texts as the list holds them.

#include <QAbstractItemModel>
#include <QStringList>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "can/can_message.h"

inline int RowCount() { return Form1->ListView1->model()->rowCount(); }

inline QString CellText(int row, int column) {
  const QModelIndex cell = Form1->ListView1->model()->index(row, column);
  return cell.isValid() ? cell.data(TReceivedListModel::kCellTextRole).toString() : QString("<no cell>");
}

// The texts of the row's cells, "No." first.
inline QStringList RowTexts(int row) {
  QStringList texts;
  for (int column = 0; column < Form1->ListView1->model()->columnCount(); ++column) texts << CellText(row, column);
  return texts;
}

// The message a row shows, read back from its cells; blank data cells read as 0.
inline CanMessage RowMessage(int row) {
  CanMessage message;
  message.Mode = CellText(row, 1) == "29-Bit" ? 1 : 0;
  message.ID = CellText(row, 2).toUInt(nullptr, 16);
  message.RTR = CellText(row, 3) == "Y" ? 1 : 0;
  message.DLC = CellText(row, 4).toUShort();
  for (int i = 0; i < 8; ++i)
    message.Data[i] = static_cast<std::uint8_t>(CellText(row, 5 + i).toUInt(nullptr, 16));
  return message;
}
