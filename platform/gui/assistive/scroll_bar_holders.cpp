#include "platform/gui/assistive/scroll_bar_holders.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

bool HoldsABarOf(const QWidget* widget, const QAbstractItemView* view) {
  for (const QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
    if (bar != nullptr && bar->parentWidget() == widget) return true;
  }
  return false;
}

QAccessibleInterface* HolderAsPane(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  const auto* view = widget != nullptr ? qobject_cast<const QAbstractItemView*>(widget->parentWidget()) : nullptr;
  if (view == nullptr || !HoldsABarOf(widget, view)) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Pane);
}

}  // namespace

void PresentScrollBarHoldersAsPanes() {
  static bool installed = false;
  if (installed) return;
  QAccessible::installFactory(&HolderAsPane);
  installed = true;
}
