/*
 * Handles the keys of the received list. keyPressEvent takes the copy key for CopyRows and leaves
 * the rest to the base view, while selectionCommand decides what a key press selects.
 */
#include "app/received_list/received_list_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include "app/received_list/received_list_model.h"
#include "platform/gui/assistive/announcer.h"
#include "platform/gui/assistive/current_cell_focus.h"
#include "platform/gui/list/rows_text.h"

namespace {

QString RowsCopied(int rows) {
  if (rows == 0) return QStringLiteral("Nothing to copy");
  return rows == 1 ? QStringLiteral("Copied 1 row") : QStringLiteral("Copied %1 rows").arg(rows);
}

}  // namespace

TReceivedListView::TReceivedListView(QWidget* parent)
    : AppendingTableView(parent), rows_(new TReceivedListModel(this)) {
  // setModel takes no ownership; the model goes with the view because it is its child.
  setModel(rows_);
}

// A move with Ctrl selects as the same move without it.
QItemSelectionModel::SelectionFlags TReceivedListView::selectionCommand(const QModelIndex& index,
                                                                        const QEvent* event) const {
  if (event != nullptr && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && CurrentCellFocus::IsMoveKey(key)) {
      // Ctrl+Down is judged as Down and Ctrl+Shift+Down as Shift+Down. Only this copy loses Ctrl;
      // the event itself is unchanged.
      const QKeyEvent withoutControl(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
      return AppendingTableView::selectionCommand(index, &withoutControl);
    }
  }
  return AppendingTableView::selectionCommand(index, event);
}

void TReceivedListView::keyPressEvent(QKeyEvent* event) {
  // Tested before the base class sees the key, as Qt's item view would copy just the current
  // cell's text.
  if (event->matches(QKeySequence::Copy)) {
    CopyRows();
    event->accept();
    return;
  }
  AppendingTableView::keyPressEvent(event);
}

void TReceivedListView::CopyRows() {
  QList<int> rows;
  for (const QModelIndex& row : selectionModel()->selectedRows()) rows << row.row();
  if (rows.isEmpty() && currentIndex().isValid()) rows << currentIndex().row();
  // With neither a selection nor a current row the clipboard keeps its content, and the
  // announcement says so.
  if (!rows.isEmpty()) {
    QGuiApplication::clipboard()->setText(
        RowsText(*model(), rows, TextColumn{QStringLiteral("Line"), TReceivedListModel::kCanLineRole}));
  }
  Announce(this, RowsCopied(static_cast<int>(rows.size())));
}
