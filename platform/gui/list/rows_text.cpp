/*
 * Reads the model by its data roles, headers first and then row by row, so columns follow the
 * model's order, not a view's.
 */
#include "platform/gui/list/rows_text.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <algorithm>

namespace {

QString TabbedLine(const QStringList& fields) { return fields.join(QLatin1Char('\t')) + QLatin1Char('\n'); }

}  // namespace

QString RowsText(const QAbstractItemModel& model, QList<int> rows, const std::optional<TextColumn>& added) {
  // Sorts the function's own copy: 7, 2, 5 comes out as 2, 5, 7.
  std::sort(rows.begin(), rows.end());
  QStringList headers;
  for (int column = 0; column < model.columnCount(); ++column) {
    headers << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  if (added) headers << added->header;
  QString text = TabbedLine(headers);
  for (const int row : rows) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column) {
      cells << model.index(row, column).data(Qt::DisplayRole).toString();
    }
    // Appended even when the role gives nothing, so the tabs still match the header line.
    if (added) cells << model.index(row, 0).data(added->role).toString();
    text += TabbedLine(cells);
  }
  return text;
}
