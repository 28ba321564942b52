#include "platform/gui/list/appending_table_view.h"

#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/gui/list/cached_scroll_bar_style.h"
#include "platform/gui/list/cell_text_delegate.h"
#include "platform/gui/assistive/paced_value_events.h"

AppendingTableView::AppendingTableView(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new CellTextDelegate(this));
  UseBarStyleOf(style()->name());
}

// The bars draw as the view's style `key`, from their last rendering where it can.
void AppendingTableView::UseBarStyleOf(const QString& key) {
  auto* barStyle = new CachedScrollBarStyle(key);
  barStyle->setParent(this);  // the bars keep a pointer only
  verticalScrollBar()->setStyle(barStyle);
  horizontalScrollBar()->setStyle(barStyle);
  delete barStyle_;  // no bar draws with it any more
  barStyle_ = barStyle;
}

void AppendingTableView::PaceVerticalValueEvents(std::chrono::milliseconds interval) {
  delete verticalValueEvents_;
  verticalValueEvents_ = new PacedValueEvents(verticalScrollBar(), interval);
}

// After rows appended at the end nothing needs laying out: every row already
// shown stays where it was, the new row's strip was marked for painting when
// it arrived, and the list widens the scroll range itself as it appends. Any
// other change lays out and repaints the whole view, as Qt does.
void AppendingTableView::doItemsLayout() {
  if (!rowsAppended_ || otherChange_) QTableView::doItemsLayout();
  rowsAppended_ = false;
  otherChange_ = false;
}

void AppendingTableView::reset() {
  otherChange_ = true;
  QTableView::reset();
}

bool AppendingTableView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::StyleChange:
      UseBarStyleOf(style()->name());
      otherChange_ = true;
      break;
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      otherChange_ = true;
      break;
    default:
      break;
  }
  return QTableView::event(event);
}

void AppendingTableView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QTableView::rowsInserted(parent, start, end);
  if (end != model()->rowCount() - 1) otherChange_ = true;
  rowsAppended_ = true;
  const int top = rowViewportPosition(start);
  if (top < 0) return;
  const int bottom = rowViewportPosition(end) + rowHeight(end);
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

// While the bar shows a range, a wider one leaves the scroll area's layout as
// it is (which bars show and their sizes), and the range change is the one
// thing the scroll area's re-layout is queued for: the bar is widened with its
// signals blocked then. A first range (the bar appears) goes the usual way.
void AppendingTableView::WidenVerticalRange(int maximum) {
  QScrollBar* bar = verticalScrollBar();
  if (maximum <= bar->maximum()) return;
  if (bar->maximum() == bar->minimum()) {
    bar->setMaximum(maximum);
    return;
  }
  const QSignalBlocker noRelayout(bar);
  bar->setMaximum(maximum);
}

void AppendingTableView::ScrollOneRowDown(int maximum) {
  WidenVerticalRange(maximum);
  verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

// Qt's own asks the model for more rows at the bottom (the model holds all it
// has) and updates the item under a still pointer (no hover state here).
void AppendingTableView::verticalScrollbarValueChanged(int /*value*/) {}
