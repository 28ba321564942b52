#pragma once

// A table view for a list whose rows are appended at the end, which adds a
// row at the cost of drawing that row's strip:
//   - rows appended at the end need no layout pass and draw only their own
//     strip (the list widens the scroll range itself); Qt's item views would
//     lay out and repaint the whole viewport a moment after every row;
//   - widening the scroll range of a bar already shown does not lay out the
//     scroll bars again (Qt's scroll area does after every range change; it
//     finds the same layout, but raises each bar above the other, which
//     repaints both);
//   - its scroll bars repaint only when their look changes (see
//     ListScrollBar);
//   - scrolling does not ask the window system where the pointer is (Qt's
//     item views do on every move of the vertical scroll bar, to update the
//     item under a pointer that stayed still: one round trip to the X server
//     per row); the list shows no hover state and has no handler for it.

#include <QTableView>
#include <chrono>

class ListScrollBar;
class PacedValueEvents;

class AppendingTableView : public QTableView {
  Q_OBJECT

 public:
  explicit AppendingTableView(QWidget* parent);

  // Widens the vertical scroll range up to `maximum` (never narrows it) and
  // moves the view one row down. A screen reader hears of the bar's new value
  // at most every kValueEventsEvery.
  void ScrollOneRowDown(int maximum);

  void doItemsLayout() override;
  void reset() override;

 protected:
  bool event(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void verticalScrollbarValueChanged(int value) override;

 private:
  void UseOwnScrollBars();
  void WidenVerticalRange(int maximum);

  static constexpr std::chrono::milliseconds kValueEventsEvery{500};

  ListScrollBar* vertical_ = nullptr;
  PacedValueEvents* verticalValueEvents_ = nullptr;
  // What changed since the last layout: rows appended at the end, anything else.
  bool rowsAppended_ = false;
  bool otherChange_ = true;
};
