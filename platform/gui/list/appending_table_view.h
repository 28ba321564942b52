#pragma once

// A table view for a list whose model only appends rows at the end or resets,
// which adds a row at the cost of drawing that row's strip:
//   - rows appended at the end need no layout pass and draw only their own
//     strip (the list widens the scroll range itself); Qt's item views would
//     lay out and repaint the whole viewport a moment after every row;
//   - widening the scroll range of a bar already shown does not lay out the
//     scroll bars again (Qt's scroll area does after every range change; it
//     finds the same layout, but raises each bar above the other, which
//     repaints both);
//   - its scroll bars are drawn from their last rendering while their look
//     stays the same, in Fusion and the plain Windows style (CachedScrollBarStyle),
//     in the view's style of the moment (a style change at run time included);
//   - each cell's text is shaped once (CellTextDelegate), where it fits the cell;
//   - scrolling does not ask the window system where the pointer is (Qt's
//     item views do on every move of the vertical scroll bar, to update the
//     item under a pointer that stayed still: one round trip to the X server
//     per row); the list shows no hover state.
//
// Where this relies on how Qt Widgets works inside, and the test (in
// tests/received_list/tst_received_list.cpp, run on Qt 6.4 and 6.8, and on
// Windows) that fails if a Qt release changes it:
// | Relies on                                                  | Test                                     |
// |------------------------------------------------------------|------------------------------------------|
// | the delayed doItemsLayout after appended rows does nothing | eachRowRepaintsOnlyItsOwnStrip,          |
// | the rows' own strip repaint does not                       | rowsOnScreenFollowEveryAppend            |
// | the scroll area's queued re-layout is the only receiver of | widerScrollRangeLaysOutNoScrollBar,      |
// | a bar's rangeChanged in Qt Widgets                         | eachRowScrollsTheViewOneRow              |
// | verticalScrollbarValueChanged does no more than fetchMore  | scrollingUnderAStillPointerQueriesNoItem |
// | and the hover update under a still pointer                 |                                          |
// | a bar's look depends only on the style option's size,     | scrollBarsLookAsTheStyleDrawsThem,       |
// | state, active part, direction, palette and slider place    | disabledListLooksAsQtDrawsIt             |
// | QStyledItemDelegate draws a text that fits within the      | cellsLookAsQtsOwnDelegateDrawsThem,      |
// | focus-frame margins (narrower than the cell less them, no  | cellsFollowAFontChange,                  |
// | taller than the cell) as a plain line of the cell's width, | cellsLookAsQtsDelegateDrawsThemAtEvery-  |
// | aligned within them; the others it elides and clips, and   | ColumnWidth                              |
// | there the list lets it draw them                           |                                          |

#include <QTableView>
#include <chrono>

class CachedScrollBarStyle;
class PacedValueEvents;

class AppendingTableView : public QTableView {
  Q_OBJECT

 public:
  explicit AppendingTableView(QWidget* parent);

  // Widens the vertical scroll range up to `maximum` (never narrows it) and
  // moves the view one row down.
  void ScrollOneRowDown(int maximum);
  // From now on a screen reader hears of the vertical bar's value and of its
  // showing and hiding at most once per `interval` (PacedValueEvents).
  void PaceVerticalValueEvents(std::chrono::milliseconds interval);

  void doItemsLayout() override;
  void reset() override;

 protected:
  bool event(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void verticalScrollbarValueChanged(int value) override;

 private:
  void WidenVerticalRange(int maximum);
  void UseBarStyleOf(const QString& key);

  CachedScrollBarStyle* barStyle_ = nullptr;
  PacedValueEvents* verticalValueEvents_ = nullptr;
  // What changed since the last layout: rows appended at the end, anything else.
  bool rowsAppended_ = false;
  bool otherChange_ = true;
};
