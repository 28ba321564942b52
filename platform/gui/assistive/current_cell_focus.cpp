#include "platform/gui/assistive/current_cell_focus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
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

namespace {

// Orca 48 drops a focus that another follows within moments (the view's own
// focus on entry, the header's in Moved): the cell's focus comes this long after.
constexpr std::chrono::milliseconds kAfterTheViewsFocus{300};

}  // namespace

// Entered runs once Qt has told of the view's own focus; Moved once the key
// has moved the current cell, or not.
bool CurrentCellFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_ || !QAccessible::isActive()) return false;
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
    QTimer::singleShot(kAfterTheViewsFocus, this, [this] { Entered(); });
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
    // Qt tells of the new current cell itself (and shows it), the view having the focus.
    selection->setCurrentIndex(model->index(0, 0, view_->rootIndex()),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return;
  }
  if (!selection->isSelected(current)) {
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Qt sets a current cell on entry without showing it; Orca reads only the
  // cells of a row that show.
  view_->scrollTo(current);
  TellCurrent();
}

// Orca presents a focus only where it moves to another object, and reads a
// whole row only where the focus comes from another row: the focus goes to
// the current cell's column header, then back to the cell.
void CurrentCellFocus::Moved(const QPersistentModelIndex& before) {
  if (!view_->hasFocus() || !before.isValid() || before != view_->currentIndex()) return;
  QAccessibleInterface* cell = CurrentCell();
  QAccessibleTableCellInterface* place = cell != nullptr ? cell->tableCellInterface() : nullptr;
  const QList<QAccessibleInterface*> headers = place != nullptr ? place->columnHeaderCells() : QList<QAccessibleInterface*>{};
  if (headers.isEmpty()) return;
  Focus(headers.first());
  // Qt makes them anew for each call and leaves them to the caller, who may
  // delete an interface only through the accessibility cache.
  for (QAccessibleInterface* header : headers) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
  QTimer::singleShot(kAfterTheViewsFocus, this, [this] {
    if (view_->hasFocus()) TellCurrent();
  });
}

QAccessibleInterface* CurrentCellFocus::CurrentCell() const {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view_);
  const QModelIndex current = view_->currentIndex();
  if (table == nullptr || table->tableInterface() == nullptr || !current.isValid()) return nullptr;
  return table->tableInterface()->cellAt(current.row(), current.column());
}

// As Qt's table view tells of a new current cell: the view's focus event
// naming the child.
void CurrentCellFocus::Focus(QAccessibleInterface* child) {
  QAccessibleEvent event(view_, QAccessible::Focus);
  event.setChild(QAccessible::queryAccessibleInterface(view_)->indexOfChild(child));
  QAccessible::updateAccessibility(&event);
}

void CurrentCellFocus::TellCurrent() {
  if (QAccessibleInterface* cell = CurrentCell()) Focus(cell);
}
