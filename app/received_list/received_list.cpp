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

// The rows that show whole in the view when it ends with the last of `rows`:
// counted up from the last row while their heights add up within the view
// (rows may differ in height, or have none); at least one.
int RowsThatFitAtTheEnd(const TReceivedListView* list, int rows) {
  const int room = list->viewport()->height();
  int used = 0;
  int fit = 0;
  for (int row = rows - 1; row >= 0 && used + list->rowHeight(row) <= room; --row) {
    used += list->rowHeight(row);
    ++fit;
  }
  return std::max(1, fit);
}

// Moves the view down by one row: the scroll bar steps by whole rows. The view
// lays nothing out after an appended row, so the range is widened here to take
// in the row: the last row shows once the view starts at (rows) - (rows that
// fit at the end). Work bounded by the rows the view shows.
void ScrollOneRow(TReceivedListView* list) {
  const int rows = list->Rows()->rowCount();
  list->ScrollOneRowDown(rows - RowsThatFitAtTheEnd(list, rows));
}

void RemoveAllRows(TReceivedListView* list) {
  list->Rows()->Clear();
  list->doItemsLayout();  // the scroll range shrinks at once, before the next row steps it
  RecvCount = 0;
}

}  // namespace

bool AddReceivedRow(CanMessage message) {
  TReceivedListView* list = Form1->ListView1;
  list->SetRowComplete(0);
  list->Rows()->Append(RecvCount, message);
  ++RecvCount;
  list->SetRowComplete(1);
  ScrollOneRow(list);
  if (list->Rows()->rowCount() <= kReceivedRowCap) return false;
  RemoveAllRows(list);
  return true;
}

void TForm1::Button_ClearClick(QObject* /*Sender*/) {
  if (ListView1->RowComplete() == 1) RemoveAllRows(ListView1);
  Announce(Button_Clear, "List cleared");  // empty either way
}
