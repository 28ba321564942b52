#include "platform/gui/assistive/current_cell_focus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <utility>

#include "platform/gui/assistive/announcer.h"

CurrentCellFocus::CurrentCellFocus(QAbstractItemView* view, QString emptyText)
    : QObject(view), view_(view), emptyText_(std::move(emptyText)) {
  view->installEventFilter(this);
}

bool CurrentCellFocus::IsMoveKey(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

// Both run once Qt has handled the event: after its own focus event for the
// view, after the key's move.
bool CurrentCellFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_ || !QAccessible::isActive()) return false;
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
    QMetaObject::invokeMethod(this, [this] { Entered(); }, Qt::QueuedConnection);
  } else if (event->type() == QEvent::KeyPress && IsMoveKey(static_cast<QKeyEvent*>(event))) {
    const QPersistentModelIndex before = view_->currentIndex();
    QMetaObject::invokeMethod(this, [this, before] { Moved(before); }, Qt::QueuedConnection);
  }
  return false;
}

void CurrentCellFocus::Entered() {
  if (!view_->hasFocus()) return;
  const QAbstractItemModel* model = view_->model();
  if (model->rowCount(view_->rootIndex()) == 0) {
    Announce(view_, emptyText_);
    return;
  }
  QItemSelectionModel* selection = view_->selectionModel();
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) {
    // Qt tells of the new current cell itself, the view having the focus.
    selection->setCurrentIndex(model->index(0, 0, view_->rootIndex()),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return;
  }
  if (!selection->isSelected(current)) {
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  TellCurrent();
}

void CurrentCellFocus::Moved(const QPersistentModelIndex& before) {
  if (view_->hasFocus() && before.isValid() && before == view_->currentIndex()) TellCurrent();
}

// As Qt's table view tells of a new current cell: the view's focus event
// naming the cell as its child.
void CurrentCellFocus::TellCurrent() {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view_);
  const QModelIndex current = view_->currentIndex();
  if (table == nullptr || table->tableInterface() == nullptr || !current.isValid()) return;
  QAccessibleInterface* cell = table->tableInterface()->cellAt(current.row(), current.column());
  if (cell == nullptr) return;
  QAccessibleEvent event(view_, QAccessible::Focus);
  event.setChild(table->indexOfChild(cell));
  QAccessible::updateAccessibility(&event);
}
