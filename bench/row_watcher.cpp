#include "bench/row_watcher.h"

#include <algorithm>
#include <array>

#include "app/received_list/received_list_model.h"
#include "app/received_list/received_row.h"

namespace {

// Columns of the received list: No., Mode, ID, RTR, DLen, D0..D7.
constexpr int kModeColumn = 1;
constexpr int kIdColumn = 2;
constexpr int kRtrColumn = 3;
constexpr int kDlcColumn = 4;
constexpr int kFirstDataColumn = 5;

}  // namespace

RowWatcher::RowWatcher(QTableView* table) : rows_(table->model()) {
  QObject::connect(rows_, &QAbstractItemModel::rowsInserted, &context_, [this] { ReportNewRows(); });
  QObject::connect(
      rows_, &QAbstractItemModel::rowsRemoved, &context_,
      [this](const QModelIndex&, int first, int) { reportedRows_ = std::min(reportedRows_, first); });
  QObject::connect(rows_, &QAbstractItemModel::modelReset, &context_, [this] { reportedRows_ = 0; });
}

// Rows are only appended, so the rows not yet reported are the last ones.
void RowWatcher::ReportNewRows() {
  while (reportedRows_ < rows_->rowCount()) {
    const std::optional<CanMessage> message = MessageOfRow(reportedRows_);
    if (!message) return;  // not a message row
    ++reportedRows_;
    if (sink_) sink_(*message);
  }
}

// The message a row shows, or nothing while one of its cells is missing or
// does not read as its column's field.
std::optional<CanMessage> RowWatcher::MessageOfRow(int row) const {
  std::array<QString, kReceivedColumnCount> cells;
  for (int column = 0; column < kReceivedColumnCount; ++column) {
    const QModelIndex cell = rows_->index(row, column);
    if (!cell.isValid()) return std::nullopt;
    cells[static_cast<std::size_t>(column)] = cell.data(TReceivedListModel::kCellTextRole).toString();
  }
  bool idRead = false;
  bool dlcRead = false;
  CanMessage message;
  message.Mode = cells[kModeColumn] == QLatin1String("29-Bit") ? 1 : 0;
  message.ID = cells[kIdColumn].toUInt(&idRead, 16);
  message.RTR = cells[kRtrColumn] == QLatin1String("Y") ? 1 : 0;
  message.DLC = cells[kDlcColumn].toUShort(&dlcRead);
  if (!idRead || !dlcRead) return std::nullopt;
  for (std::size_t i = 0; i < message.Data.size(); ++i) {
    const QString& cell = cells[kFirstDataColumn + i];
    if (cell == QLatin1String(kBlankCellText)) continue;
    bool byteRead = false;
    message.Data[i] = static_cast<std::uint8_t>(cell.toUShort(&byteRead, 16));
    if (!byteRead) return std::nullopt;
  }
  return message;
}
