#include "app/received_list/received_list_view.h"

#include <QHeaderView>
#include <QMetaProperty>
#include <QTableWidget>

#include "app/received_list/received_list_model.h"

namespace {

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

TReceivedListView::TReceivedListView(QWidget* parent) : AppendingTableView(parent) {}

TReceivedListView* TReceivedListView::Replace(QTableWidget* described) {
  QWidget* parent = described->parentWidget();
  auto* view = new TReceivedListView(parent);
  view->rows_ = new TReceivedListModel(view);
  CopyProperties(described, view, QTableView::staticMetaObject);
  view->setModel(view->rows_);
  CopyHeader(described->horizontalHeader(), view->horizontalHeader());
  CopyHeader(described->verticalHeader(), view->verticalHeader());
  for (int column = 0; column < kReceivedColumnCount; ++column) view->setColumnWidth(column, described->columnWidth(column));
  view->stackUnder(described);  // the same place among its siblings (drawing, accessibility)
  QWidget::setTabOrder(described, view);
  delete described;
  return view;
}
