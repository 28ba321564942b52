#pragma once

// Tells a screen reader where the keyboard is in a table view where Qt tells
// nothing, or tells it too early:
//   - Entering the view by the keyboard: Qt tells of the focus of the current
//     cell (if it sets one) before that of the view itself, and Orca then
//     presents the table alone ("table with N rows"). Once the view has the
//     focus, its current cell (the first cell where there is none), with its
//     row selected, is told as focused; a view without rows announces
//     `emptyText` instead.
//   - A key that moves the current cell but leaves it where it is (Up on the
//     first row, Ctrl+Home there, Down on a list of one row): Qt tells
//     nothing; the current cell's column header, then the cell are told as
//     focused (Orca presents a focus only on another object than the last,
//     and reads the whole row only when the focus comes from another row).
// Only while a screen reader listens.

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

class QAbstractItemView;
class QAccessibleInterface;
class QKeyEvent;

class CurrentCellFocus : public QObject {
 public:
  // Lives as long as `view`.
  CurrentCellFocus(QAbstractItemView* view, QString emptyText);

  // Whether `event` is a key a table view moves its current cell by.
  static bool IsMoveKey(const QKeyEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Entered();
  void Moved(const QPersistentModelIndex& before);
  QAccessibleInterface* CurrentCell() const;
  // Tells `child` of the view as focused.
  void Focus(QAccessibleInterface* child);
  void TellCurrent();

  QAbstractItemView* view_;
  QString emptyText_;
};
