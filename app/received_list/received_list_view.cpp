#include "app/received_list/received_list_view.h"

#include "app/received_list/received_list_model.h"

TReceivedListView::TReceivedListView(QWidget* parent)
    : AppendingTableView(parent), rows_(new TReceivedListModel(this)) {
  setModel(rows_);
}
