#pragma once

// The received list's view: an AppendingTableView over TReceivedListModel,
// the window description's ListView1 (a class of the window's own there, made
// by the form reader with the properties, header attributes and column widths
// the description gives; the columns' headers and alignments are
// received_columns.h's).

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

 private:
  TReceivedListModel* rows_;
  int rowComplete_ = 0;
};
