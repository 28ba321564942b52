// What the window adds for the keyboard and for screen readers: F6 and
// Shift+F6 between the settings, the message group and the received list;
// Return and Enter press the focused button, as Space does; the carets of
// empty fields are settled so that a reader presents their first focus; what
// a reader hears of the rows arriving, and when (RowsNews); where the list's
// keyboard is, and its row count, as a reader is told them.
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/Unit1.h"
#include "app/received_list/received_list_model.h"
#include "platform/gui/assistive/accessible_line_edit.h"
#include "platform/gui/assistive/announcer.h"
#include "platform/gui/assistive/current_cell_focus.h"
#include "platform/gui/assistive/pane_route.h"
#include "platform/gui/assistive/row_count_events.h"
#include "platform/gui/assistive/scroll_bar_holders.h"

namespace {

// While rows arrive: the list's scroll bar tells its value (and its showing)
// at most twice a second, and the list tells a reader that its row count
// changed at most four times a second.
constexpr std::chrono::milliseconds kScrollValueEvery{500};
constexpr std::chrono::milliseconds kRowCountToldEvery{250};

// Calls `pressed` for every key pressed in the application, a shortcut's (F6) included.
class KeyPresses : public QObject {
 public:
  KeyPresses(QObject* parent, std::function<void()> pressed) : QObject(parent), pressed_(std::move(pressed)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::Shortcut) pressed_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> pressed_;
};

}  // namespace

void TForm1::PrepareAccessibility() {
  sinceStart_.start();
  rowsNewsDue_.setSingleShot(true);
  connect(&rowsNewsDue_, &QTimer::timeout, this, [this] { TellRowsNewsWhenDue(); });
  new KeyPresses(this, [this] { rowsNews_.KeyPressed(SinceStart()); });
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

RowsNews::Ms TForm1::SinceStart() const { return RowsNews::Ms(sinceStart_.elapsed()); }

void TForm1::RowsChanged(bool emptiedAtCap) {
  if (emptiedAtCap) {
    rowsNews_.EmptiedAtCap(SinceStart(), kReceivedRowCap);
  } else {
    rowsNews_.Arrived(SinceStart());
  }
  if (!rowsNewsDue_.isActive()) TellRowsNewsWhenDue();
}

// The timer runs to the earliest the news can be due (as if the list had the
// focus); then the focus and the keys since decide.
void TForm1::TellRowsNewsWhenDue() {
  const RowsNews::Ms now = SinceStart();
  const std::optional<RowsNews::Ms> due = rowsNews_.DueAt(ListView1->hasFocus());
  if (!due) return;
  if (now >= *due) {
    Announce(ListView1, QString::fromStdString(rowsNews_.Tell(now, ListView1->Rows()->rowCount())));
    return;
  }
  const RowsNews::Ms earliest = std::min(*due, *rowsNews_.DueAt(true));
  rowsNewsDue_.start(std::max(earliest - now, RowsNews::Ms(1)));
}
