#include "platform/gui/assistive/unheard_events.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "platform/gui/assistive/accessibility_filters.h"

namespace {

bool IsTextEvent(QAccessible::Event type) {
  switch (type) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextAttributeChanged:
    case QAccessible::TextColumnChanged:
      return true;
    default:
      return false;
  }
}

bool HasNoText(QAccessibleEvent* event) {
  QAccessibleInterface* access = event->accessibleInterface();
  return access == nullptr || access->textInterface() == nullptr;
}

// `widget` is `holder` or lies within it (a box's own line edit).
bool IsOrWithin(const QWidget* widget, const QObject* holder) {
  const auto* holderWidget = qobject_cast<const QWidget*>(holder);
  return holderWidget != nullptr && (widget == holderWidget || holderWidget->isAncestorOf(widget));
}

// The focus a screen reader was last told of; a selection change is told of a
// line edit only where that focus and the application's are both on it.
class FocusTold {
 public:
  bool HoldsBack(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) told_ = event->object();
    if (event->type() != QAccessible::TextSelectionChanged) return false;
    const auto* edit = qobject_cast<const QLineEdit*>(event->object());
    return edit != nullptr && !(IsOrWithin(edit, told_) && IsOrWithin(edit, QApplication::focusWidget()));
  }

 private:
  QPointer<QObject> told_;
};

}  // namespace

void HoldBackUnheardEvents(QObject* owner) {
  auto focusTold = std::make_shared<FocusTold>();
  AddAccessibilityFilter(owner, [focusTold](QAccessibleEvent* event) {
    return (IsTextEvent(event->type()) && HasNoText(event)) || focusTold->HoldsBack(event);
  });
}
