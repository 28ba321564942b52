#pragma once

// The received list's view: an AppendingTableView over TReceivedListModel,
// the window description's ListView1 (a class of the window's own there, made
// by the form reader with the properties, header attributes and column widths
// the description gives; the columns' headers and alignments are
// received_columns.h's).
//
// Beyond Qt's own table view:
//   - moving the current row by a key selects it, Ctrl held or not (Qt moves
//     only the current cell with Ctrl, and a screen reader then says "not
//     selected" before every cell); Shift with a key still extends the
//     selection;
//   - Ctrl+C (the platform's copy key) copies the selected rows, else the
//     current row, as text (RowsText: a line of the headers, then one line
//     per row, its cells as shown, tab-separated, and last, under "Line", the
//     frame as a line of the console's own format, the one it composes) and
//     announces how many rows it copied.

#include "platform/gui/list/appending_table_view.h"

class TReceivedListModel;

class TReceivedListView : public AppendingTableView {
  Q_OBJECT
  // The list's integer tag, named in the window description: 0 while a row
  // is being built, 1 once it is complete. A member, not a dynamic property:
  // setting one sends the view an event, twice for every row.
  Q_PROPERTY(int RowComplete READ RowComplete WRITE SetRowComplete)

 public:
  explicit TReceivedListView(QWidget* parent);

  TReceivedListModel* Rows() const { return rows_; }
  int RowComplete() const { return rowComplete_; }
  void SetRowComplete(int value) { rowComplete_ = value; }

  // Copies the selected rows, else the current row, to the clipboard and announces it.
  void CopyRows();

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TReceivedListModel* rows_;
  int rowComplete_ = 0;
};
