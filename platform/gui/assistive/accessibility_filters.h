#pragma once

// Qt hands every accessibility event of the process to one update handler, a
// plain function, or else to the platform's bridge to screen readers. The
// filters added here see each event in the order they were added; an event
// none of them holds back goes on to where it would have gone without them
// (the handler installed before the first filter, or the bridge).

#include <QAccessible>
#include <functional>

class QObject;

// Answers true when it holds `event` back.
using AccessibilityFilter = std::function<bool(QAccessibleEvent* event)>;

// Adds `filter` for as long as `owner` lives. UI thread only.
void AddAccessibilityFilter(QObject* owner, AccessibilityFilter filter);

// Sends `event` on past every filter (an event a filter held and tells later).
void SendPastAccessibilityFilters(QAccessibleEvent* event);

// Where events go on after the filters instead (a recorder in tests); nullptr
// for where they went before.
void SetAccessibilityOnward(QAccessible::UpdateHandler onward);
