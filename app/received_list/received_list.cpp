// The received message list: appending rows, the cap and Button_ClearClick.
#include "app/received_list/received_list.h"

#include <QScrollBar>
#include <algorithm>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "app/received_list/received_list_view.h"
#include "platform/gui/assistive/announcer.h"

std::int32_t RecvCount = 0;

namespace {

// Moves the view down by one row: the scroll bar steps by whole rows. The view
// lays nothing out after an appended row, so the range is widened here to take
// in the row: with rows of equal height the last row shows once the view starts
// at (rows) - (rows that fit). Constant work, whatever the row count.
void ScrollOneRow(TReceivedListView* list) {
  const int rows = list->Rows()->rowCount();
  const int rowsThatFit = std::max(1, list->viewport()->height() / list->rowHeight(rows - 1));
  list->ScrollOneRowDown(rows - rowsThatFit);
}

void RemoveAllRows(TReceivedListView* list) {
  list->Rows()->Clear();
  list->doItemsLayout();  // the scroll range shrinks at once, before the next row steps it
  RecvCount = 0;
}

}  // namespace

void AddReceivedRow(CanMessage message) {
  TReceivedListView* list = Form1->ListView1;
  list->SetRowComplete(0);
  list->Rows()->Append(RecvCount, message);
  ++RecvCount;
  list->SetRowComplete(1);
  ScrollOneRow(list);
  if (list->Rows()->rowCount() > kReceivedRowCap) RemoveAllRows(list);
}

void TForm1::Button_ClearClick(QObject* /*Sender*/) {
  if (ListView1->RowComplete() == 1) RemoveAllRows(ListView1);
  Announce(Button_Clear, "List cleared");  // empty either way
}
