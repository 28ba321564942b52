// The received message list: appending rows, the cap and Button_ClearClick.
#include "app/received_list.h"

#include <QScrollBar>
#include <algorithm>

#include "app/Unit1.h"
#include "app/received_list_painting.h"
#include "can/received_row.h"

std::int32_t RecvCount = 0;

namespace {

// The list control's integer tag: 0 while a row is being built, 1 once it is complete.
constexpr const char* kRowComplete = "RowComplete";

void SetRowComplete(QTableWidget* list, int value) { list->setProperty(kRowComplete, value); }

bool RowComplete(const QTableWidget* list) { return list->property(kRowComplete).toInt() == 1; }

// A cell aligned like its column's header.
QTableWidgetItem* Cell(const QTableWidget* list, int column, const std::string& text) {
  auto* cell = new QTableWidgetItem(QString::fromStdString(text));
  if (const QTableWidgetItem* header = list->horizontalHeaderItem(column)) {
    cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
  }
  return cell;
}

// Moves the view down by one row: the scroll bar steps by whole rows. The view
// updates its scroll range only later, from the event loop, so the range first
// takes in the row just appended; with rows of equal height the last row shows
// once the view starts at (rows) - (rows that fit). Qt's own update later finds
// the same range. Constant work, whatever the row count.
void ScrollOneRow(QTableWidget* list) {
  QScrollBar* bar = list->verticalScrollBar();
  const int rows = list->rowCount();
  const int rowsThatFit = std::max(1, list->viewport()->height() / list->rowHeight(rows - 1));
  bar->setMaximum(std::max(bar->maximum(), rows - rowsThatFit));
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void RemoveAllRows(QTableWidget* list) {
  list->setRowCount(0);
  LayOutReceivedListAfterRemoval(list);
  RecvCount = 0;
}

}  // namespace

void AddReceivedRow(CanMessage message) {
  QTableWidget* list = Form1->ListView1;
  SetRowComplete(list, 0);
  const int row = list->rowCount();
  list->insertRow(row);
  const ReceivedRowCells cells = BuildReceivedRow(RecvCount, message);
  for (int column = 0; column < kReceivedColumns; ++column) {
    list->setItem(row, column, Cell(list, column, cells[column]));
  }
  ++RecvCount;
  SetRowComplete(list, 1);
  ScrollOneRow(list);
  if (list->rowCount() > kReceivedRowCap) RemoveAllRows(list);
}

void TForm1::Button_ClearClick(QObject* /*Sender*/) {
  if (RowComplete(ListView1)) RemoveAllRows(ListView1);
}
