#include "platform/gui/assistive/row_count_events.h"

#include <QAbstractItemView>
#include <QAccessible>

RowCountEvents::RowCountEvents(QAbstractItemView* view, std::chrono::milliseconds interval)
    : QObject(view), view_(view), pacer_(this, interval, [this] { Tell(); }) {
  const QAbstractItemModel* model = view->model();
  const auto changed = [this] {
    if (QAccessible::isActive()) pacer_.Changed();
  };
  connect(model, &QAbstractItemModel::rowsInserted, this, changed);
  connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model, &QAbstractItemModel::modelReset, this, changed);
}

void RowCountEvents::Tell() {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view_);
  QAccessibleInterface* first = table != nullptr && table->childCount() > 0 ? table->child(0) : nullptr;
  if (first == nullptr) return;
  QAccessibleEvent event(first, QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&event);
}
