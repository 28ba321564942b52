#pragma once

// Watches the received-message table on the UI thread and reports each row
// once all its cells are set, with the message the cells show.

#include <QObject>
#include <QTableWidget>
#include <functional>
#include <optional>

#include "can/can_message.h"

class RowWatcher {
 public:
  // Called on the UI thread, once per row, when its last cell has been set.
  using RowSink = std::function<void(const CanMessage&)>;

  explicit RowWatcher(QTableWidget* table);

  void SetSink(RowSink sink) { sink_ = std::move(sink); }

 private:
  void ReportCompleteRows();
  std::optional<CanMessage> MessageOfRow(int row) const;

  QTableWidget* table_;
  QObject context_;       // ends the connections with the watcher
  int reportedRows_ = 0;  // rows from the top already reported
  RowSink sink_;
};
