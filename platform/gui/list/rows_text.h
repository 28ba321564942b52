#pragma once

// Rows of a table model as plain text for the clipboard, as a spreadsheet or
// a text editor takes them: a line of the columns' headers, then one line per
// row, in row order, each ending with a newline, the cells left to right
// separated by a tab, each as its display text (a cell without one empty).
// A column the view does not show may follow the model's own: its header,
// and for each row what the row's first cell gives for a data role.

#include <QList>
#include <QString>
#include <optional>

class QAbstractItemModel;

struct TextColumn {
  QString header;
  int role;
};

// `rows` in any order; each row once.
QString RowsText(const QAbstractItemModel& model, QList<int> rows, const std::optional<TextColumn>& added = {});
