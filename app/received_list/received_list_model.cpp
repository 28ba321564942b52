/*
 * Stores the received rows in a fixed array and hands Qt their texts on request. Append fills the
 * slot at count_, Clear only sets count_ back, and data formats a cell through ReceivedCellText or
 * the whole frame through CanLineAsRead. Only the slots below count_ are rows, so every read has
 * to be bounded by it.
 */
#include "app/received_list/received_list_model.h"

#include "can/can_line.h"

namespace {

QVariant AlignmentOf(int column) {
  const ColumnAlignment alignment = kReceivedColumns[static_cast<std::size_t>(column)].alignment;
  const Qt::Alignment horizontal = alignment == ColumnAlignment::Left ? Qt::AlignLeft : Qt::AlignHCenter;
  return QVariant::fromValue((horizontal | Qt::AlignVCenter).toInt());
}

}  // namespace

TReceivedListModel::TReceivedListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A cell has no children, so a valid parent gets 0 rows; columnCount answers likewise.
int TReceivedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int TReceivedListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kReceivedColumnCount;
}

QVariant TReceivedListModel::data(const QModelIndex& index, int role) const {
  // Also turns away rows at or past count_, so the unchecked array accesses below stay within the
  // rows held.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  switch (role) {
    case kCellTextRole:
    case Qt::DisplayRole: {
      const Row& row = rows_[static_cast<std::size_t>(index.row())];
      const std::string text = ReceivedCellText(row.number, row.message, index.column());
      if (role == Qt::DisplayRole && text == kBlankCellText) return QString();
      return QString::fromStdString(text);
    }
    case kCanLineRole:
      return QString::fromStdString(CanLineAsRead(rows_[static_cast<std::size_t>(index.row())].message));
    case Qt::TextAlignmentRole:
      return AlignmentOf(index.column());
    default:
      return {};
  }
}

QVariant TReceivedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers and sections out of range get Qt's default, which numbers rows from 1.
  if (orientation != Qt::Horizontal || section < 0 || section >= kReceivedColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromLatin1(kReceivedColumns[static_cast<std::size_t>(section)].header);
    case Qt::TextAlignmentRole:
      return AlignmentOf(section);
    default:
      return {};
  }
}

Qt::ItemFlags TReceivedListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TReceivedListModel::Append(std::int32_t number, const CanMessage& message) {
  beginInsertRows({}, count_, count_);
  // Written before count_ grows. With a cap of 500 the 501st row lands in slot 500, the last one,
  // and AddReceivedRow then clears.
  rows_[static_cast<std::size_t>(count_)] = Row{number, message};
  ++count_;
  endInsertRows();
}

void TReceivedListModel::Clear() {
  beginResetModel();
  // Old rows stay in the array, unreachable, until Append overwrites them.
  count_ = 0;
  endResetModel();
}
