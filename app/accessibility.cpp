// What the window adds for the keyboard and for screen readers: F6 and
// Shift+F6 between the settings, the message group and the received list;
// Return and Enter press the focused button, as Space does; the carets of
// empty fields are settled so that a reader presents their first focus; the
// row count as a reader hears it.
#include <QLineEdit>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "platform/gui/assistive/accessible_line_edit.h"
#include "platform/gui/assistive/pane_route.h"

void TForm1::PrepareAccessibility() {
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
