#include "platform/gui/assistive/accessibility_filters.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Added {
  QPointer<QObject> owner;
  AccessibilityFilter filter;
};

struct Filters {
  std::vector<Added> added;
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

void Dispatch(QAccessibleEvent* event) {
  std::vector<Added>& added = State().added;
  added.erase(std::remove_if(added.begin(), added.end(), [](const Added& a) { return a.owner.isNull(); }), added.end());
  // A copy: a filter may add another.
  const std::vector<Added> filters = added;
  for (const Added& a : filters) {
    if (a.owner && a.filter(event)) return;
  }
  SendOnward(event);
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
