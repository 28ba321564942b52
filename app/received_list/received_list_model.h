#pragma once

// The rows of the received list as a table model: each row keeps its number
// and the decoded message; cell texts are formatted only when asked for (a
// paint or a screen reader). Header texts and alignments are the columns'
// (received_columns.h).

#include <QAbstractTableModel>
#include <array>
#include <cstdint>

#include "can/can_message.h"
#include "app/received_list/received_list.h"
#include "app/received_list/received_row.h"

class TReceivedListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Room for the cap's rows and the row that empties the list.
  static constexpr int kMaxRows = kReceivedRowCap + 1;
  // A cell's text as the row holds it, a blank cell's one space included. Its
  // display text (Qt::DisplayRole) is the same but for a blank cell, which has
  // none: Qt gives the display text to screen readers as the cell's name, and
  // they would say "space" for it; drawn, one space and none look the same.
  static constexpr int kCellTextRole = Qt::UserRole;
  // The row's frame as a line of the console's format (CanLineAsRead), on any cell of the row.
  static constexpr int kCanLineRole = Qt::UserRole + 1;

  explicit TReceivedListModel(QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Appends the row numbered `number` showing `message`. The list empties
  // itself before it would exceed kMaxRows, so there is always room.
  void Append(std::int32_t number, const CanMessage& message);
  // Removes every row (a model reset: views and screen readers drop every cell at once).
  void Clear();

 private:
  struct Row {
    std::int32_t number;
    CanMessage message;
  };

  std::array<Row, kMaxRows> rows_{};
  int count_ = 0;
};
