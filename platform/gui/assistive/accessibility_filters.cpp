#include "platform/gui/assistive/accessibility_filters.h"

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <deque>
#include <utility>

namespace {

struct Added {
  QPointer<QObject> owner;
  AccessibilityFilter filter;
};

struct Filters {
  std::deque<Added> added;  // a deque: a filter added while one runs moves none of them
  int dispatching = 0;      // events being dispatched, one within another
  bool installed = false;
  QAccessible::UpdateHandler replaced = nullptr;  // the handler installed before the filters
  QAccessible::UpdateHandler onward = nullptr;    // set for tests
};

Filters& State() {
  static Filters filters;
  return filters;
}

// To the handler the filters replaced, or to the bridge: Qt sends there when
// no handler is installed, so the top handler steps aside for that one event.
void SendOnward(QAccessibleEvent* event) {
  const Filters& state = State();
  if (QAccessible::UpdateHandler next = state.onward != nullptr ? state.onward : state.replaced) {
    next(event);
    return;
  }
  const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(top);
}

// Runs the filters there are now (one a filter adds sees the next event). The
// filters of owners gone are dropped only outside any dispatch, so that an
// event a filter sends moves no filter a dispatch is going through.
bool HeldBack(QAccessibleEvent* event) {
  Filters& state = State();
  if (state.dispatching == 0) std::erase_if(state.added, [](const Added& a) { return a.owner.isNull(); });
  ++state.dispatching;
  bool held = false;
  const std::size_t count = state.added.size();
  for (std::size_t i = 0; i < count && !held; ++i) {
    const Added& a = state.added[i];
    held = a.owner && a.filter(event);
  }
  --state.dispatching;
  return held;
}

void Dispatch(QAccessibleEvent* event) {
  if (!HeldBack(event)) SendOnward(event);
}

void Install() {
  Filters& state = State();
  if (state.installed) return;
  state.replaced = QAccessible::installUpdateHandler(&Dispatch);
  state.installed = true;
}

}  // namespace

void AddAccessibilityFilter(QObject* owner, AccessibilityFilter filter) {
  Install();
  State().added.push_back({owner, std::move(filter)});
}

void SendPastAccessibilityFilters(QAccessibleEvent* event) { SendOnward(event); }

void SetAccessibilityOnward(QAccessible::UpdateHandler onward) {
  Install();
  State().onward = onward;
}
