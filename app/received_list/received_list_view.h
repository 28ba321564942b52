#pragma once

// The received list's view: an AppendingTableView over TReceivedListModel,
// built in place of the table the window description holds (same name,
// place, size, view settings and column widths; the columns' headers and
// alignments are received_columns.h's).

#include "platform/gui/list/appending_table_view.h"

class QTableWidget;
class TReceivedListModel;

class TReceivedListView : public AppendingTableView {
  Q_OBJECT
  // The list's integer tag, named in the window description: 0 while a row
  // is being built, 1 once it is complete. A member, not a dynamic property:
  // setting one sends the view an event, twice for every row.
  Q_PROPERTY(int RowComplete READ RowComplete WRITE SetRowComplete)

 public:
  // Takes the place of `described` (which is deleted) in its parent.
  static TReceivedListView* Replace(QTableWidget* described);

  TReceivedListModel* Rows() const { return rows_; }
  int RowComplete() const { return rowComplete_; }
  void SetRowComplete(int value) { rowComplete_ = value; }

 private:
  explicit TReceivedListView(QWidget* parent);

  TReceivedListModel* rows_ = nullptr;
  int rowComplete_ = 0;
};
