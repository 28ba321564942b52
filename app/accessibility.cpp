// What the window adds for the keyboard and for screen readers: F6 and
// Shift+F6 between the settings, the message group and the received list;
// Return and Enter press the focused button, as Space does; the carets of
// empty fields are settled so that a reader presents their first focus; what
// a reader hears of the rows arriving, and how often; where the list's
// keyboard is, and its row count, as a reader is told them.
#include <QLineEdit>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "platform/gui/assistive/accessible_line_edit.h"
#include "platform/gui/assistive/announcer.h"
#include "platform/gui/assistive/current_cell_focus.h"
#include "platform/gui/assistive/pane_route.h"
#include "platform/gui/assistive/row_count_events.h"
#include "platform/gui/assistive/scroll_bar_holders.h"

namespace {

// While rows arrive: the row count announced at most once a second, the list's
// scroll bar telling its value (and its showing) at most twice a second, and
// the list telling a reader that its row count changed four times a second.
constexpr std::chrono::milliseconds kRowCountEvery{1000};
constexpr std::chrono::milliseconds kScrollValueEvery{500};
constexpr std::chrono::milliseconds kRowCountToldEvery{250};

}  // namespace

void TForm1::PrepareAccessibility() {
  rowsHeard_ = new TrailingPacer(this, kRowCountEvery, [this] { Announce(this, RowsHeard()); });
  PresentScrollBarHoldersAsPanes();
  ListView1->PaceVerticalValueEvents(kScrollValueEvery);
  new RowCountEvents(ListView1, kRowCountToldEvery);
  new CurrentCellFocus(ListView1, QStringLiteral("empty"));
  new PaneRoute(this, {GroupBox1, GroupBox2, ListView1});
  // A button that presses on Return when focused (Qt's push buttons do so in dialogs only).
  for (QPushButton* button : {Button_OpenCOM, Button_CloseCOM, Button_Send, Button_Clear, Button_Exit}) {
    button->setAutoDefault(true);
  }
  for (QLineEdit* edit : findChildren<QLineEdit*>()) SettleCaret(edit);
}

QString TForm1::RowsHeard() const {
  const int rows = ListView1->Rows()->rowCount();
  return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}
