// The received message list: appending rows, the cap and Button_ClearClick.
#include "app/received_list.h"

#include <QScrollBar>
#include <algorithm>

#include "app/Unit1.h"
#include "app/received_list_model.h"
#include "app/received_list_view.h"

std::int32_t RecvCount = 0;

namespace {

// The list control's integer tag: 0 while a row is being built, 1 once it is complete.
constexpr const char* kRowComplete = "RowComplete";

void SetRowComplete(TReceivedListView* list, int value) { list->setProperty(kRowComplete, value); }

bool RowComplete(const TReceivedListView* list) { return list->property(kRowComplete).toInt() == 1; }

// Moves the view down by one row: the scroll bar steps by whole rows. The view
// updates its scroll range only later, from the event loop, so the range first
// takes in the row just appended; with rows of equal height the last row shows
// once the view starts at (rows) - (rows that fit). Qt's own update later finds
// the same range. Constant work, whatever the row count.
void ScrollOneRow(TReceivedListView* list) {
  QScrollBar* bar = list->verticalScrollBar();
  const int rows = list->Rows()->rowCount();
  const int rowsThatFit = std::max(1, list->viewport()->height() / list->rowHeight(rows - 1));
  bar->setMaximum(std::max(bar->maximum(), rows - rowsThatFit));
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void RemoveAllRows(TReceivedListView* list) {
  list->Rows()->Clear();
  list->doItemsLayout();  // the scroll range shrinks at once, before the next row steps it
  RecvCount = 0;
}

}  // namespace

void AddReceivedRow(CanMessage message) {
  TReceivedListView* list = Form1->ListView1;
  SetRowComplete(list, 0);
  list->Rows()->Append(RecvCount, message);
  ++RecvCount;
  SetRowComplete(list, 1);
  ScrollOneRow(list);
  if (list->Rows()->rowCount() > kReceivedRowCap) RemoveAllRows(list);
}

void TForm1::Button_ClearClick(QObject* /*Sender*/) {
  if (RowComplete(ListView1)) RemoveAllRows(ListView1);
}
