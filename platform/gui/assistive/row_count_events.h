#pragma once

// Tells a screen reader that the rows of a table view changed in number, at
// most once per interval (TrailingPacer). Orca 48 keeps a table's row count
// until the table's children change (object:children-changed) or its
// attributes do, or for a minute; Qt tells neither for rows inserted, removed
// or a model reset (Qt 6.8's bridge sends row-inserted and model-changed,
// which Orca does not take as a new count; Qt 6.4's nothing), so Orca went on
// saying a count long gone. The change is told as the table's first child
// (its corner button, or its first column's header: one there with no row)
// being added: the bridge sends children-changed:add for the table with a
// child that is alive.

#include <chrono>

#include "platform/gui/assistive/trailing_pacer.h"

class QAbstractItemView;

class RowCountEvents : public QObject {
 public:
  // Lives as long as `view`; follows the view's model of the moment it is made.
  RowCountEvents(QAbstractItemView* view, std::chrono::milliseconds interval);

 private:
  void Tell();

  QAbstractItemView* view_;
  TrailingPacer pacer_;
};
