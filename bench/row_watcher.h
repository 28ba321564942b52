#pragma once

// Watches the received-message table on the UI thread and reports each row
// as it is appended, with the message its cells show.

#include <QObject>
#include <QTableView>
#include <functional>
#include <optional>

#include "can/can_message.h"

class RowWatcher {
 public:
  // Called on the UI thread, once per row, when it has been appended.
  using RowSink = std::function<void(const CanMessage&)>;

  explicit RowWatcher(QTableView* table);

  void SetSink(RowSink sink) { sink_ = std::move(sink); }

 private:
  void ReportNewRows();
  std::optional<CanMessage> MessageOfRow(int row) const;

  QAbstractItemModel* rows_;
  QObject context_;       // ends the connections with the watcher
  int reportedRows_ = 0;  // rows from the top already reported
  RowSink sink_;
};
