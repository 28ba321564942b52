#include "platform/gui/assistive/pane_route.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <utility>

PaneRoute::PaneRoute(QWidget* window, std::vector<QWidget*> panes)
    : QObject(window), window_(window), panes_(std::move(panes)) {
  auto* next = new QShortcut(QKeySequence(Qt::Key_F6), window);
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), window);
  connect(next, &QShortcut::activated, this, [this] { Move(1); });
  connect(previous, &QShortcut::activated, this, [this] { Move(-1); });
}

int PaneRoute::PaneOf(const QWidget* widget) const {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    if (widget != nullptr && (widget == panes_[i] || panes_[i]->isAncestorOf(widget))) return static_cast<int>(i);
  }
  return -1;
}

// The focus chain runs from the window in Tab order.
QWidget* PaneRoute::EntryOf(QWidget* pane) {
  QWidget* window = pane->window();
  for (QWidget* candidate = window->nextInFocusChain(); candidate != window;
       candidate = candidate->nextInFocusChain()) {
    if ((candidate == pane || pane->isAncestorOf(candidate)) && candidate->focusPolicy() != Qt::NoFocus &&
        candidate->isEnabled() && candidate->isVisibleTo(window)) {
      return candidate;
    }
  }
  return nullptr;
}

// Panes with nothing to focus (every control disabled) are passed over.
void PaneRoute::Move(int step) {
  const int count = static_cast<int>(panes_.size());
  if (count == 0) return;
  const int current = PaneOf(window_->focusWidget());
  int pane = current >= 0 ? current : (step > 0 ? -1 : count);
  for (int tried = 0; tried < count; ++tried) {
    pane = ((pane + step) % count + count) % count;
    if (QWidget* entry = EntryOf(panes_[static_cast<std::size_t>(pane)])) {
      entry->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}
