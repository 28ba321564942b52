#pragma once

// The received list's view: a table view over TReceivedListModel, built in
// place of the table the window description holds (same name, place, size,
// view settings, column headers, alignments and widths). It adds a row at
// the cost of drawing that row's strip:
//   - rows appended at the end need no layout pass and draw only their own
//     strip (the list widens the scroll range itself); Qt's item views would
//     lay out and repaint the whole viewport a moment after every row;
//   - widening the scroll range of a bar already shown does not lay out the
//     scroll bars again (Qt's scroll area does after every range change; it
//     finds the same layout, but raises each bar above the other, which
//     repaints both);
//   - its scroll bars repaint only when their look changes (see
//     TReceivedListScrollBar);
//   - scrolling does not ask the window system where the pointer is (Qt's
//     item views do on every move of the vertical scroll bar, to update the
//     item under a pointer that stayed still: one round trip to the X server
//     per row); the list shows no hover state and has no handler for it.

#include <QTableView>

class QTableWidget;
class TReceivedListModel;
class TReceivedListScrollBar;

class TReceivedListView : public QTableView {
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
  // Widens the vertical scroll range up to `maximum` (never narrows it) and
  // moves the view one row down.
  void ScrollOneRowDown(int maximum);

  void doItemsLayout() override;
  void reset() override;

 protected:
  bool event(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void verticalScrollbarValueChanged(int value) override;

 private:
  explicit TReceivedListView(QWidget* parent);
  void UseOwnScrollBars();
  void WidenVerticalRange(int maximum);

  TReceivedListModel* rows_ = nullptr;
  TReceivedListScrollBar* vertical_ = nullptr;
  int rowComplete_ = 0;
  // What changed since the last layout: rows appended at the end, anything else.
  bool rowsAppended_ = false;
  bool otherChange_ = true;
};
