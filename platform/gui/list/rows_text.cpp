#include "platform/gui/list/rows_text.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <algorithm>

QString RowsText(const QAbstractItemModel& model, QList<int> rows) {
  std::sort(rows.begin(), rows.end());
  QString text;
  QStringList cells;
  for (const int row : rows) {
    cells.clear();
    for (int column = 0; column < model.columnCount(); ++column) {
      cells << model.index(row, column).data(Qt::DisplayRole).toString();
    }
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}
