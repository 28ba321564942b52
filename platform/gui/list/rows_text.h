#pragma once

// Rows of a table model as plain text for the clipboard, as a spreadsheet or
// a text editor takes them: one line per row, in row order, each ending with
// a newline, the row's cells left to right separated by a tab, each as its
// display text (a cell without one empty).

#include <QList>
#include <QString>

class QAbstractItemModel;

// `rows` in any order; each row once.
QString RowsText(const QAbstractItemModel& model, QList<int> rows);
