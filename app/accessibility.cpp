// What the window adds for the keyboard and for screen readers: F6 and
// Shift+F6 between the settings, the message group and the received list;
// Return and Enter press the focused button, as Space does; the carets of
// empty fields are settled so that a reader presents their first focus; what
// a reader hears of the rows arriving, and how often.
#include <QLineEdit>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "platform/gui/assistive/accessible_line_edit.h"
#include "platform/gui/assistive/announcer.h"
#include "platform/gui/assistive/pane_route.h"

namespace {

// While rows arrive: the row count announced at most once a second, the list's
// scroll bar telling its value at most twice a second.
constexpr std::chrono::milliseconds kRowCountEvery{1000};
constexpr std::chrono::milliseconds kScrollValueEvery{500};

}  // namespace

void TForm1::PrepareAccessibility() {
  rowsHeard_ = new TrailingPacer(this, kRowCountEvery, [this] { Announce(this, RowsHeard()); });
  ListView1->PaceVerticalValueEvents(kScrollValueEvery);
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
