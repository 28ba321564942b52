#include "app/received_list_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QMetaProperty>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include "app/received_list_model.h"
#include "app/received_list_scroll_bar.h"

namespace {

// The columns as the description's table shows them.
TReceivedListModel::Columns ColumnsOf(const QTableWidget* described) {
  TReceivedListModel::Columns columns;
  for (int column = 0; column < kReceivedColumns; ++column) {
    if (const QTableWidgetItem* header = described->horizontalHeaderItem(column)) {
      columns[static_cast<std::size_t>(column)] = {header->text(), Qt::Alignment(header->textAlignment())};
    }
  }
  return columns;
}

// Copies the properties in which `from` differs from a freshly made `to` of a
// class both share (`common`), and every dynamic property.
void CopyProperties(const QObject* from, QObject* to, const QMetaObject& common) {
  for (int i = 0; i < common.propertyCount(); ++i) {
    const QMetaProperty property = common.property(i);
    if (!property.isWritable() || !property.isStored()) continue;
    const QVariant value = property.read(from);
    if (value != property.read(to)) property.write(to, value);
  }
  for (const QByteArray& name : from->dynamicPropertyNames()) to->setProperty(name, from->property(name));
}

void CopyHeader(const QHeaderView* from, QHeaderView* to) {
  CopyProperties(from, to, QHeaderView::staticMetaObject);
  to->setVisible(!from->isHidden());
}

}  // namespace

TReceivedListView::TReceivedListView(QWidget* parent) : QTableView(parent) { UseOwnScrollBars(); }

// The scroll area connects a bar it is given as it connected its own; the
// item view's connections to its bars (made once, when it was built) are
// made again here.
void TReceivedListView::UseOwnScrollBars() {
  vertical_ = new TReceivedListScrollBar(Qt::Vertical, this);
  setVerticalScrollBar(vertical_);
  setHorizontalScrollBar(new TReceivedListScrollBar(Qt::Horizontal, this));
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TReceivedListView::verticalScrollbarAction);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &TReceivedListView::horizontalScrollbarAction);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TReceivedListView::verticalScrollbarValueChanged);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &TReceivedListView::horizontalScrollbarValueChanged);
}

TReceivedListView* TReceivedListView::Replace(QTableWidget* described) {
  QWidget* parent = described->parentWidget();
  auto* view = new TReceivedListView(parent);
  view->rows_ = new TReceivedListModel(ColumnsOf(described), view);
  CopyProperties(described, view, QTableView::staticMetaObject);
  view->setModel(view->rows_);
  CopyHeader(described->horizontalHeader(), view->horizontalHeader());
  CopyHeader(described->verticalHeader(), view->verticalHeader());
  for (int column = 0; column < kReceivedColumns; ++column) view->setColumnWidth(column, described->columnWidth(column));
  view->stackUnder(described);  // the same place among its siblings (drawing, accessibility)
  QWidget::setTabOrder(described, view);
  delete described;
  return view;
}

// After rows appended at the end nothing needs laying out: every row already
// shown stays where it was, the new row's strip was marked for painting when
// it arrived, and the list widens the scroll range itself as it appends. Any
// other change lays out and repaints the whole view, as Qt does.
void TReceivedListView::doItemsLayout() {
  if (!rowsAppended_ || otherChange_) QTableView::doItemsLayout();
  rowsAppended_ = false;
  otherChange_ = false;
}

void TReceivedListView::reset() {
  otherChange_ = true;
  QTableView::reset();
}

bool TReceivedListView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      otherChange_ = true;
      break;
    default:
      break;
  }
  return QTableView::event(event);
}

void TReceivedListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QTableView::rowsInserted(parent, start, end);
  if (end != model()->rowCount() - 1) otherChange_ = true;
  rowsAppended_ = true;
  const int top = rowViewportPosition(start);
  if (top < 0) return;
  const int bottom = rowViewportPosition(end) + rowHeight(end);
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void TReceivedListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  otherChange_ = true;
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

// While the bar shows a range, a wider one leaves the scroll area's layout as
// it is (which bars show and their sizes), and the range change is the one
// thing the scroll area's re-layout is queued for: the bar is widened with its
// signals blocked then. A first range (the bar appears) goes the usual way.
void TReceivedListView::WidenVerticalRange(int maximum) {
  QScrollBar* bar = verticalScrollBar();
  if (maximum <= bar->maximum()) return;
  if (bar->maximum() == bar->minimum()) {
    bar->setMaximum(maximum);
    return;
  }
  const QSignalBlocker noRelayout(bar);
  bar->setMaximum(maximum);
}

void TReceivedListView::ScrollOneRowDown(int maximum) {
  vertical_->ChangeAtOnce([&] {
    WidenVerticalRange(maximum);
    vertical_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  });
}

// Qt's own asks the model for more rows at the bottom (this model holds all
// it has) and updates the item under a still pointer (no hover state here).
void TReceivedListView::verticalScrollbarValueChanged(int /*value*/) {}
