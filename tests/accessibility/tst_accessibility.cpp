// The window as a screen reader and a keyboard user meet it, on the real
// widgets: what Qt's accessibility interfaces answer and announce, F6 and
// Shift+F6 between the panes, the list's keys, Return and Enter on buttons.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <vector>

#include "app/received_list/received_list.h"
#include "app/received_list/received_list_model.h"
#include "app/received_list/received_list_view.h"
#include "app/received_list/rows_news.h"
#include "platform/gui/assistive/accessibility_filters.h"
#include "platform/gui/assistive/paced_value_events.h"
#include "tests/app/test_window.h"
#include "tests/uart_recorder/uart_recorder.h"

namespace {

struct Heard {
  QAccessible::Event type;
  QObject* object;
  QAccessible::Role role;
  QString text;  // an announcement's message, a value change's value
  qint64 atMs = 0;  // since the recorder was made
  QPoint cell{-1, -1};  // column and row of the table cell the event names
  QAccessibleInterface* parent = nullptr;  // of the interface the event names
};

// Every accessibility event the application sends while a recorder lives,
// as it leaves the window's filters (instead of going to the platform's
// screen reader bridge).
class EventRecorder {
 public:
  EventRecorder() {
    instance = this;
    clock.start();
    SetAccessibilityOnward(&Record);
  }
  ~EventRecorder() {
    SetAccessibilityOnward(nullptr);
    instance = nullptr;
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // What a screen reader is told to say of its own (announcements) so far, in order:
  // announcement events where Qt has them, else notifications showing.
  QStringList Announced() const {
    QStringList said;
    for (const Heard& event : events) {
      if (IsAnnouncement(event)) said << event.text;
    }
    return said;
  }

  // The news of the rows ("1 row", "N rows", perhaps after the list's emptying) so far, in order.
  std::vector<Heard> RowCounts() const {
    std::vector<Heard> counts;
    for (const Heard& event : events) {
      if (IsAnnouncement(event) && (event.text.endsWith(" row") || event.text.endsWith(" rows"))) counts.push_back(event);
    }
    return counts;
  }

  std::vector<Heard> Of(QObject* object, QAccessible::Event type) const {
    std::vector<Heard> found;
    for (const Heard& event : events) {
      if (event.object == object && event.type == type) found.push_back(event);
    }
    return found;
  }

  std::vector<Heard> events;
  QElapsedTimer clock;

 private:
  static bool IsAnnouncement(const Heard& event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return event.type == QAccessible::Announcement;
#else
    return event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification;
#endif
  }

  static void Record(QAccessibleEvent* event) {
    if (instance == nullptr) return;
    QAccessibleInterface* access = event->accessibleInterface();
    Heard heard{event->type(), event->object(), access != nullptr ? access->role() : QAccessible::NoRole, {},
                instance->clock.elapsed()};
    if (access != nullptr) heard.parent = access->parent();
    if (QAccessibleTableCellInterface* cell = access != nullptr ? access->tableCellInterface() : nullptr) {
      heard.cell = {cell->columnIndex(), cell->rowIndex()};
    }
    if (event->type() == QAccessible::ValueChanged) {
      heard.text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    } else if ((event->type() == QAccessible::ObjectShow || event->type() == QAccessible::Focus) && access != nullptr) {
      heard.text = access->text(QAccessible::Name);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
      heard.text = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    }
#endif
    instance->events.push_back(heard);
  }

  static EventRecorder* instance;
};
EventRecorder* EventRecorder::instance = nullptr;

QLineEdit* LineEdit(const QString& name) { return Form1->findChild<QLineEdit*>(name); }
QWidget* Control(const QString& name) { return Form1->findChild<QWidget*>(name); }

void ShowActive() {
  Form1->show();
  Form1->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void AddRows(int count) {
  for (int i = 0; i < count; ++i) AddReceivedRow(CanMessage{0, 0x7FF, 0, 0, {}});
}

QPoint CurrentCell() {
  const QModelIndex current = Form1->ListView1->currentIndex();
  return {current.column(), current.row()};
}

QList<int> SelectedRows() {
  QList<int> rows;
  for (const QModelIndex& row : Form1->ListView1->selectionModel()->selectedRows()) rows << row.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

 private slots:
  // Events reach an update handler only while accessibility is active, which
  // a screen reader's bridge switches on; the offscreen platform has none, so
  // the tests switch it on as Qt's own accessibility tests do.
  void initTestCase() {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform != nullptr);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
  }

  void init() {
    uart_recorder::Reset();
    QVERIFY(CreateTestWindow(dialogs));
  }

  void cleanup() { DestroyTestWindow(); }

  // Qt's own line edit answers with an empty run at the asked offset, and
  // Orca then drops the value's last character.
  void lineEditAnswersOneRunOverItsText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("identifier") << "Edit_MsgID" << "7FF";
    QTest::newRow("data byte") << "Edit_D0" << "00";
    QTest::newRow("one digit") << "Edit_MODE" << "0";
    QTest::newRow("raw text") << "SendEdit" << "t7FF0";
    QTest::newRow("empty") << "SendEdit" << "";
  }
  void lineEditAnswersOneRunOverItsText() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    LineEdit(field)->setText(text);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(LineEdit(field));
    QVERIFY(access != nullptr && access->textInterface() != nullptr);
    QAccessibleTextInterface* texts = access->textInterface();
    QCOMPARE(access->text(QAccessible::Value), text);
    QCOMPARE(texts->text(0, texts->characterCount()), text);
    for (int offset = 0; offset <= text.size(); ++offset) {
      int start = -1;
      int end = -1;
      QCOMPARE(texts->attributes(offset, &start, &end), QString());
      QCOMPARE(start, 0);
      QCOMPARE(end, static_cast<int>(text.size()));
    }
  }

  // Each character's box lies in the field, left to right, one after the other.
  void lineEditCharactersLieInTheFieldInOrder() {
    ShowActive();
    QLineEdit* edit = LineEdit("SendEdit");
    edit->setText("t12321122");
    edit->setCursorPosition(3);
    QAccessibleTextInterface* texts = QAccessible::queryAccessibleInterface(edit)->textInterface();
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    int right = field.left();
    for (int offset = 0; offset < edit->text().size(); ++offset) {
      const QRect box = texts->characterRect(offset);
      QVERIFY2(field.contains(box), qPrintable(QString("character %1").arg(offset)));
      QVERIFY(qAbs(box.left() - right) <= 1 || offset == 0);
      right = box.right() + 1;
      QCOMPARE(texts->offsetAtPoint(box.center() + QPoint(1 - box.width() / 2, 0)), offset);
    }
    QCOMPARE(texts->characterRect(static_cast<int>(edit->text().size())), QRect());
  }

  // A caret move reported just before the focus makes Orca present an empty
  // line instead of the field that gets the focus.
  void emptyFieldTellsOnlyItsFocusOnFirstFocus() {
    ShowActive();
    Form1->CANCheckBox->setFocus(Qt::TabFocusReason);
    const EventRecorder recorder;
    QTest::keyClick(Form1->CANCheckBox, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form1->SendEdit);
    QVERIFY(!recorder.Of(Form1->SendEdit, QAccessible::Focus).empty());
    QCOMPARE(recorder.Of(Form1->SendEdit, QAccessible::TextCaretMoved).size(), std::size_t{0});
  }

  // Tab selects a field's text as it enters and unselects it as it leaves,
  // each before a screen reader hears of the new focus: neither is told (the
  // reader would say the value twice, then "Text unselected."). A selection
  // the operator makes in the focused field is.
  void focusMovesTellNoSelectionChange_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("field");  // Tab from `from` enters it, the next Tab leaves it
    QTest::newRow("identifier") << "Combo_COMBaud" << "Edit_MsgID";
    QTest::newRow("port box") << "Button_OpenCOM" << "Combo_COMPort";
    QTest::newRow("data byte") << "Edit_DLC" << "Edit_D0";
  }
  void focusMovesTellNoSelectionChange() {
    QFETCH(QString, from);
    QFETCH(QString, field);
    ShowActive();
    Control(from)->setFocus(Qt::TabFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(Control(field));
    if (edit == nullptr) edit = Control(field)->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    const EventRecorder recorder;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(Control(field)->hasFocus());
    QVERIFY(edit->hasSelectedText());  // Qt still selects it: typing replaces the value
    QVERIFY(!recorder.Of(Control(field), QAccessible::Focus).empty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(recorder.Of(edit, QAccessible::TextSelectionChanged).size(), std::size_t{2});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!Control(field)->hasFocus());
    QCOMPARE(recorder.Of(edit, QAccessible::TextSelectionChanged).size(), std::size_t{2});
  }

  // Text events of an object with no text to offer never reach the bridge,
  // which could only complain of them; a line edit's go on.
  void textEventsOfObjectsWithoutTextAreHeldBack() {
    ShowActive();
    const EventRecorder recorder;
    QAccessibleTextCursorEvent ofLabel(Form1->Label1, 0);
    QAccessible::updateAccessibility(&ofLabel);
    QAccessibleTextCursorEvent ofField(Form1->Edit_MsgID, 1);
    QAccessible::updateAccessibility(&ofField);
    QCOMPARE(recorder.Of(Form1->Label1, QAccessible::TextCaretMoved).size(), std::size_t{0});
    QCOMPARE(recorder.Of(Form1->Edit_MsgID, QAccessible::TextCaretMoved).size(), std::size_t{1});
  }

  void f6MovesBetweenThePanes_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("to");
    QTest::newRow("Exit to the settings") << false << "Button_Exit" << false << "Button_OpenCOM";
    QTest::newRow("settings to the message group") << false << "Combo_COMStop" << false << "Edit_MsgID";
    QTest::newRow("message group to the list") << false << "Edit_D3" << false << "ListView1";
    QTest::newRow("list to the settings") << false << "ListView1" << false << "Button_OpenCOM";
    QTest::newRow("Clear to the settings") << false << "Button_Clear" << false << "Button_OpenCOM";
    QTest::newRow("open port: to Close COM") << true << "Button_Exit" << false << "Button_CloseCOM";
    QTest::newRow("back: Exit to the list") << false << "Button_Exit" << true << "ListView1";
    QTest::newRow("back: list to the message group") << false << "ListView1" << true << "Edit_MsgID";
    QTest::newRow("back: message group to the settings") << false << "SendEdit" << true << "Button_OpenCOM";
    QTest::newRow("back: settings to the list") << false << "Button_OpenCOM" << true << "ListView1";
  }
  void f6MovesBetweenThePanes() {
    QFETCH(bool, portOpen);
    QFETCH(QString, from);
    QFETCH(bool, back);
    QFETCH(QString, to);
    if (portOpen) Click(Form1->Button_OpenCOM);
    ShowActive();
    Control(from)->setFocus();
    QCOMPARE(QApplication::focusWidget(), Control(from));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, back ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
  }

  // Reached by F6, the list reads from its first cell; it stays out of the Tab chain.
  void listReachedByF6HasACurrentCell() {
    AddRows(3);
    ShowActive();
    Form1->Edit_MsgID->setFocus();
    QTest::keyClick(Form1->Edit_MsgID, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), Form1->ListView1);
    QCOMPARE(CurrentCell(), QPoint(0, 0));
    QCOMPARE(Form1->ListView1->focusPolicy() & Qt::TabFocus, 0);
  }

  void listKeysMoveThroughRowsAndCells_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("from");  // column, row
    QTest::addColumn<QPoint>("to");
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QPoint(2, 4) << QPoint(2, 5);
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << QPoint(2, 4) << QPoint(2, 3);
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << QPoint(2, 4) << QPoint(3, 4);
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << QPoint(2, 4) << QPoint(1, 4);
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << QPoint(2, 4) << QPoint(0, 4);
    QTest::newRow("End") << int(Qt::Key_End) << 0 << QPoint(2, 4) << QPoint(12, 4);
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << QPoint(2, 4) << QPoint(0, 0);
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << QPoint(2, 4) << QPoint(12, 39);
    QTest::newRow("Up at the top") << int(Qt::Key_Up) << 0 << QPoint(2, 0) << QPoint(2, 0);
    QTest::newRow("Down at the bottom") << int(Qt::Key_Down) << 0 << QPoint(2, 39) << QPoint(2, 39);
  }
  void listKeysMoveThroughRowsAndCells() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    AddRows(40);
    ShowActive();
    QTableView* list = Form1->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(from.y(), from.x()));
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentCell(), to);
    // The row moved to is the one selected, with Ctrl too (a reader would say "not selected").
    QCOMPARE(SelectedRows(), QList<int>{to.y()});
  }

  // Shift with a move key extends the selection from where it started, Ctrl held or not.
  void shiftMoveKeysExtendTheSelection_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QList<int>{4, 5};
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QList<int>{3, 4};
    QTest::newRow("Ctrl+Shift+Home") << int(Qt::Key_Home) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                     << QList<int>{0, 1, 2, 3, 4};
  }
  void shiftMoveKeysExtendTheSelection() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, selected);
    AddRows(10);
    ShowActive();
    QTableView* list = Form1->ListView1;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(SelectedRows(), QList<int>{4});
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(SelectedRows(), selected);
  }

  // Entering the list by the keyboard, a reader is told of its current cell
  // after the list's own focus (which Orca presents as the table alone), that
  // cell's row selected: the first where there was none, else the one left.
  // A list without rows announces that it is empty.
  void enteringTheListTellsWhereTheKeyboardIs_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPoint>("current");  // column, row; (-1, -1): none
    QTest::newRow("no current cell yet") << 3 << QPoint(-1, -1);
    QTest::newRow("current cell left on the third row") << 3 << QPoint(4, 2);
    QTest::newRow("current cell left on a row scrolled away") << 60 << QPoint(0, 0);
    QTest::newRow("one row") << 1 << QPoint(-1, -1);
    QTest::newRow("empty") << 0 << QPoint(-1, -1);
  }
  void enteringTheListTellsWhereTheKeyboardIs() {
    QFETCH(int, rows);
    QFETCH(QPoint, current);
    AddRows(rows);
    ShowActive();
    TReceivedListView* list = Form1->ListView1;
    if (current.x() >= 0) list->selectionModel()->setCurrentIndex(list->model()->index(current.y(), current.x()),
                                                                   QItemSelectionModel::NoUpdate);
    Form1->Edit_MsgID->setFocus();
    const EventRecorder recorder;
    QTest::keyClick(Form1->Edit_MsgID, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), list);
    if (rows == 0) {
      QTRY_COMPARE(recorder.Announced(), QStringList{"empty"});
      return;
    }
    const QPoint expected = current.x() >= 0 ? current : QPoint(0, 0);
    const auto lastFocus = [&] {
      const std::vector<Heard> focus = recorder.Of(list, QAccessible::Focus);
      return focus.empty() ? QPoint(-2, -2) : focus.back().cell;
    };
    QTRY_COMPARE(lastFocus(), expected);
    QCOMPARE(CurrentCell(), expected);
    QCOMPARE(SelectedRows(), QList<int>{expected.y()});
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));  // its cells show
    QCOMPARE(recorder.Announced(), QStringList{});
  }

  // A move key that leaves the current cell where it is: Qt tells nothing,
  // the list tells the reader of the focus of the cell's column header, then
  // of the cell's (a reader presents only a focus that moves, and reads a
  // whole row only when the focus comes from another row).
  void aMoveKeyThatStaysTellsTheCurrentCellAgain_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("at");  // column, row
    QTest::newRow("one row, Ctrl+Home") << 1 << int(Qt::Key_Home) << int(Qt::ControlModifier) << QPoint(0, 0);
    QTest::newRow("one row, Down") << 1 << int(Qt::Key_Down) << 0 << QPoint(0, 0);
    QTest::newRow("one row, Up") << 1 << int(Qt::Key_Up) << 0 << QPoint(3, 0);
    QTest::newRow("one row, Ctrl+End at its end") << 1 << int(Qt::Key_End) << int(Qt::ControlModifier)
                                                  << QPoint(12, 0);
    QTest::newRow("first of 40 rows, Up") << 40 << int(Qt::Key_Up) << 0 << QPoint(0, 0);
    QTest::newRow("first of 40 rows, Page Up") << 40 << int(Qt::Key_PageUp) << 0 << QPoint(2, 0);
  }
  void aMoveKeyThatStaysTellsTheCurrentCellAgain() {
    QFETCH(int, rows);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, at);
    AddRows(rows);
    ShowActive();
    TReceivedListView* list = Form1->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(at.y(), at.x()));
    QTest::qWait(600);  // what the focus's arrival tells has been told
    const EventRecorder recorder;
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentCell(), at);
    QTRY_COMPARE(recorder.Of(list, QAccessible::Focus).size(), std::size_t{2});
    QCOMPARE(recorder.Of(list, QAccessible::Focus)[0].role, QAccessible::ColumnHeader);
    QCOMPARE(recorder.Of(list, QAccessible::Focus)[0].text, list->model()->headerData(at.x(), Qt::Horizontal).toString());
    QCOMPARE(recorder.Of(list, QAccessible::Focus)[1].cell, at);
  }

  // A move key that moves the current cell is told by Qt alone, once.
  void aMoveKeyThatMovesIsToldOnce() {
    AddRows(3);
    ShowActive();
    TReceivedListView* list = Form1->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::qWait(600);  // what the focus's arrival tells has been told
    const EventRecorder recorder;
    QTest::keyClick(list, Qt::Key_Down);
    QTest::qWait(600);
    QCOMPARE(recorder.Of(list, QAccessible::Focus).size(), std::size_t{1});
    QCOMPARE(recorder.Of(list, QAccessible::Focus)[0].cell, QPoint(0, 1));
  }

  // The list's row count changing (rows arriving, Clear, the cap) is told as
  // a child of the table added, a child that is alive, at most four times a
  // second and once more after the last change: Orca 48 keeps a table's row
  // count until its children change.
  void rowCountChangesAreToldAsAChildAdded() {
    ShowActive();
    TReceivedListView* list = Form1->ListView1;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    const EventRecorder recorder;
    const auto childAdded = [&] {
      std::vector<Heard> added;
      for (const Heard& event : recorder.events) {
        if (event.type == QAccessible::ObjectCreated && event.parent == table) added.push_back(event);
      }
      return added;
    };
    AddRows(30);
    QTRY_COMPARE(childAdded().size(), std::size_t{1});
    Click(Form1->Button_Clear);
    QTRY_COMPARE(childAdded().size(), std::size_t{2});
    for (int row = 0; row < kReceivedRowCap + 10; ++row) {
      AddReceivedRow(CanMessage{0, 0x7FF, 0, 0, {}});
      if (row % 20 == 0) QTest::qWait(5);
    }
    QTest::qWait(600);
    const std::vector<Heard> added = childAdded();
    QVERIFY(added.size() >= 3);
    for (std::size_t i = 1; i < added.size(); ++i) QVERIFY(added[i].atMs - added[i - 1].atMs >= 225);
    QCOMPARE(table->tableInterface()->rowCount(), 9);
  }

  // A reader logging an event of the list's scroll bars asks each object up
  // to the window for its index in its parent: every one answers, and Qt has
  // nothing to complain of ("indexOfChild Fix my children" for the bars'
  // holders, which the table's interface does not list).
  void listScrollBarsAreFoundUpToTheWindowWithoutComplaint() {
    AddRows(40);
    ShowActive();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QStringList unfound;
    for (QScrollBar* bar : {Form1->ListView1->verticalScrollBar(), Form1->ListView1->horizontalScrollBar()}) {
      for (QAccessibleInterface* object = QAccessible::queryAccessibleInterface(bar); object->parent() != nullptr;
           object = object->parent()) {
        if (object->parent()->indexOfChild(object) < 0) unfound << object->text(QAccessible::Name);
      }
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(unfound, QStringList{});
  }

  // Ctrl+C in the list tells how many rows it copied.
  void copyIsAnnounced_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("announced");
    QTest::newRow("the current row") << 5 << 0 << "Copied 1 row";
    QTest::newRow("three rows selected") << 5 << 3 << "Copied 3 rows";
    QTest::newRow("an empty list") << 0 << 0 << "Nothing to copy";
  }
  void copyIsAnnounced() {
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(QString, announced);
    AddRows(rows);
    ShowActive();
    TReceivedListView* list = Form1->ListView1;
    list->setFocus();
    if (rows > 0) list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    for (int row = 0; row < selected; ++row) {
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    const EventRecorder recorder;
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(recorder.Announced(), QStringList{announced});
  }

  // A page is the rows the view shows: down and back up again.
  void listPageKeysMoveAPage() {
    AddRows(40);
    ShowActive();
    QTableView* list = Form1->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 1));
    QTest::keyClick(list, Qt::Key_PageDown);
    const int pageRow = CurrentCell().y();
    QVERIFY2(pageRow > 1 && pageRow < 39, qPrintable(QString::number(pageRow)));
    QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(CurrentCell(), QPoint(1, 0));
  }

  void returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"Button_OpenCOM", "Button_CloseCOM", "Button_Send", "Button_Clear", "Button_Exit"}) {
      QTest::newRow(qPrintable(QString(button) + " Return")) << button << int(Qt::Key_Return);
      QTest::newRow(qPrintable(QString(button) + " Enter")) << button << int(Qt::Key_Enter);
    }
  }
  void returnPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    auto* pushButton = Form1->findChild<QPushButton*>(button);
    if (!pushButton->isEnabled()) Click(Form1->Button_OpenCOM);  // Close COM and Send need an open port
    QVERIFY(pushButton->isEnabled());
    ShowActive();
    pushButton->setFocus();
    QSignalSpy clicks(pushButton, &QPushButton::clicked);
    QTest::keyClick(pushButton, Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
  }

  // Other keys on a focused button do what they did: Space presses it, a letter does not.
  void otherKeysOnAButtonAsBefore() {
    ShowActive();
    Form1->Button_Clear->setFocus();
    QSignalSpy clicks(Form1->Button_Clear, &QPushButton::clicked);
    QTest::keyClick(Form1->Button_Clear, Qt::Key_A);
    QCOMPARE(clicks.count(), 0);
    QTest::keyClick(Form1->Button_Clear, Qt::Key_Space);
    QCOMPARE(clicks.count(), 1);
  }

  void actionsAreAnnounced_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("announced");
    QTest::newRow("Open COM") << "open" << "COM1 open";
    QTest::newRow("Open COM on COM4") << "open COM4" << "COM4 open";
    QTest::newRow("Close COM") << "close" << "COM1 closed";
    QTest::newRow("Send a composed line") << "send" << "Sent t7FF0";
    QTest::newRow("Send raw text") << "send raw" << "Sent hello";
    QTest::newRow("Clear") << "clear" << "List cleared";
    // A line the library did not take is told as not sent, with why.
    QTest::newRow("Send, queue full") << "send refused 10"
                                      << "Not sent, code 10: the adapter is not reading: the send queue is full: t7FF0";
    QTest::newRow("Send, adapter gone") << "send refused 8" << "Not sent, code 8: the adapter is gone: t7FF0";
    QTest::newRow("Send raw text, failed") << "send raw refused 6" << "Not sent, code 6: sending failed: hello";
    QTest::newRow("Send, no frame of the dialect")
        << "send refused 11" << "Not sent, code 11: the adapter's dialect has no frame for it: t7FF0";
  }
  void actionsAreAnnounced() {
    QFETCH(QString, action);
    QFETCH(QString, announced);
    ShowActive();
    if (action == "open COM4") Form1->Combo_COMPort->setCurrentIndex(3);
    if (action != "open" && action != "open COM4" && action != "clear") Click(Form1->Button_OpenCOM);
    if (action.startsWith("send raw")) {
      Form1->CANCheckBox->setChecked(false);
      Form1->SendEdit->setText("hello");
    }
    if (action.contains("refused")) uart_recorder::SetWriteResult(action.section(' ', -1).toUShort());
    const EventRecorder recorder;
    if (action.startsWith("open")) Click(Form1->Button_OpenCOM);
    if (action == "close") Click(Form1->Button_CloseCOM);
    if (action.startsWith("send")) Click(Form1->Button_Send);
    if (action == "clear") Click(Form1->Button_Clear);
    QCOMPARE(recorder.Announced(), QStringList{announced});
  }

  // Open COM locks itself and the settings: the focus goes from it to the
  // identifier in one move, so a screen reader presents one control.
  void openComMovesTheFocusOnceToTheIdentifier_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void openComMovesTheFocusOnceToTheIdentifier() {
    QFETCH(int, key);
    ShowActive();
    Form1->Button_OpenCOM->setFocus(Qt::TabFocusReason);
    const EventRecorder recorder;
    QTest::keyClick(Form1->Button_OpenCOM, Qt::Key(key));
    QVERIFY(Form1->Button_CloseCOM->isEnabled());
    QCOMPARE(QApplication::focusWidget(), Form1->Edit_MsgID);
    std::vector<QObject*> focusEvents;
    for (const Heard& event : recorder.events) {
      if (event.type == QAccessible::Focus) focusEvents.push_back(event.object);
    }
    QCOMPARE(focusEvents, std::vector<QObject*>{Form1->Edit_MsgID});
  }

  // A failed open announces nothing of its own: screen readers read its box as it opens.
  void failedOpenAnnouncesOnlyItsBox() {
    ShowActive();
    uart_recorder::SetOpenResult(2);
    const EventRecorder recorder;
    Click(Form1->Button_OpenCOM);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(recorder.Announced(), QStringList{});
  }

  // Rows pouring in are told by their number in the list, with the list's
  // emptying at its cap, at their pace while the list has the focus, the
  // last time with the number the list ends with.
  void arrivingRowsAreAnnouncedPaced() {
    ShowActive();
    Form1->ListView1->setFocus();
    constexpr int kLines = 600;
    for (int i = 0; i < kLines; ++i) uart_recorder::QueueReceived("t1230");
    const EventRecorder recorder;
    QElapsedTimer elapsed;
    elapsed.start();
    Click(Form1->Button_OpenCOM);
    Form1->ListView1->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(uart_recorder::PendingReceived(), std::size_t{0}, 60000);
    const QString last = QString("%1 rows").arg(kLines % (kReceivedRowCap + 1));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.RowCounts().empty() && recorder.RowCounts().back().text.endsWith(last), 10000);
    QStringList rows;
    for (const Heard& told : recorder.RowCounts()) rows << told.text;
    QVERIFY2(rows.size() <= elapsed.elapsed() / RowsNews::kInList.count() + 1, qPrintable(rows.join(", ")));
    QCOMPARE(rows.filter("List full at 500 rows, emptied; ").size(), 1);
    QCOMPARE(Form1->ListView1->Rows()->rowCount(), kLines % (kReceivedRowCap + 1));
  }

  // Rows arriving steadily for three seconds, one every 20 ms, with the list
  // focused: the row count is told at its pace and the scroll bar its value at
  // most twice a second, each again and again while the flow lasts.
  void aSteadyFlowIsToldAtItsPace() {
    ShowActive();
    QScrollBar* bar = Form1->ListView1->verticalScrollBar();
    Click(Form1->Button_OpenCOM);
    Form1->ListView1->setFocus();
    const EventRecorder recorder;
    QTimer arrivals;
    int sent = 0;
    connect(&arrivals, &QTimer::timeout, [&] {
      if (++sent <= 150) uart_recorder::QueueReceived("t1230");
    });
    arrivals.start(20);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->ListView1->Rows()->rowCount(), 150, 20000);
    arrivals.stop();
    // The flow's last values told.
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.RowCounts().empty() && recorder.RowCounts().back().text == "150 rows", 8000);
    const auto barTold = [&] { return recorder.Of(bar, QAccessible::ValueChanged); };
    QTRY_VERIFY_WITH_TIMEOUT(!barTold().empty() && barTold().back().text == QString::number(bar->value()), 5000);
    struct Told {
      const char* what;
      std::vector<Heard> heard;
      qint64 everyMs;
    };
    const Told told[] = {{"row count", recorder.RowCounts(), RowsNews::kInList.count()},
                         {"scroll bar value", barTold(), 500}};
    for (const Told& t : told) {
      const qint64 flowMs = t.heard.empty() ? 0 : t.heard.back().atMs - t.heard.front().atMs;
      QVERIFY2(t.heard.size() >= 2 && flowMs >= 1500, t.what);  // the pace applied while the flow went on
      for (std::size_t i = 1; i < t.heard.size(); ++i) {
        const qint64 gap = t.heard[i].atMs - t.heard[i - 1].atMs;
        // A coarse timer may end up to 5 % early.
        QVERIFY2(gap >= t.everyMs * 9 / 10, qPrintable(QString("%1: %2 ms apart").arg(t.what).arg(gap)));
      }
    }
  }

  // While the operator moves through the list, rows arriving are not told
  // over the row being read: only once the keys have rested.
  void rowsNewsWaitsForTheKeysToRest() {
    ShowActive();
    AddRows(40);
    Click(Form1->Button_OpenCOM);
    QTableView* list = Form1->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    const EventRecorder recorder;
    qint64 lastKeyMs = 0;
    for (int press = 0; press < 8; ++press) {
      uart_recorder::QueueReceived("t1230");
      // F6, a shortcut, is a key too.
      if (press == 7) Form1->Button_Clear->setFocus();
      QTest::keyClick(QApplication::focusWidget(), press == 7 ? Qt::Key_F6 : Qt::Key_Down);
      lastKeyMs = recorder.clock.elapsed();
      QTest::qWait(800);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.RowCounts().empty(), 10000);
    QCOMPARE(recorder.RowCounts().size(), std::size_t{1});
    QVERIFY2(recorder.RowCounts()[0].atMs >= lastKeyMs + RowsNews::kAfterKey.count() * 9 / 10,
             qPrintable(QString("told %1 ms after the last key").arg(recorder.RowCounts()[0].atMs - lastKeyMs)));
    QCOMPARE(recorder.RowCounts()[0].text, QString("48 rows"));
  }

  // Two paced sliders moved again and again, one within the other's change:
  // each tells its last value once when its interval ends, and again after
  // its next move only once the next interval ends; every other event goes
  // on at once to the handler that was there before.
  void pacedSlidersEachTellTheirLastValueOnce() {
    QScrollBar outer(Qt::Vertical);
    QScrollBar inner(Qt::Vertical);
    outer.setRange(0, 100);
    inner.setRange(0, 100);
    PacedValueEvents outerPace(&outer, std::chrono::milliseconds(50));
    PacedValueEvents innerPace(&inner, std::chrono::milliseconds(50));
    const EventRecorder recorder;
    QAccessibleEvent passing(&outer, QAccessible::NameChanged);
    outer.setValue(5);
    inner.setValue(7);
    outer.setValue(6);
    QAccessible::updateAccessibility(&passing);
    outer.setValue(8);
    QCOMPARE(recorder.Of(&outer, QAccessible::NameChanged).size(), std::size_t{1});
    QCOMPARE(recorder.Of(&outer, QAccessible::ValueChanged).size(), std::size_t{0});
    QCOMPARE(recorder.Of(&inner, QAccessible::ValueChanged).size(), std::size_t{0});
    QTRY_COMPARE(recorder.Of(&outer, QAccessible::ValueChanged).size(), std::size_t{1});
    QTRY_COMPARE(recorder.Of(&inner, QAccessible::ValueChanged).size(), std::size_t{1});
    QCOMPARE(recorder.Of(&outer, QAccessible::ValueChanged)[0].text, QString("8"));
    QCOMPARE(recorder.Of(&inner, QAccessible::ValueChanged)[0].text, QString("7"));
    inner.setValue(9);
    QCOMPARE(recorder.Of(&inner, QAccessible::ValueChanged).size(), std::size_t{1});
    QTRY_COMPARE(recorder.Of(&inner, QAccessible::ValueChanged).size(), std::size_t{2});
    QCOMPARE(recorder.Of(&inner, QAccessible::ValueChanged)[1].text, QString("9"));
  }

  // Rows pouring in across the cap, the event loop running between them: the
  // list empties (its bar hides) and fills again (the bar shows) again and
  // again. What a reader hears of the bar, its value and its showing and
  // hiding (Qt tells those of the bar's container), is held to the bar's pace
  // in every path, and the last of it is the state the bar ends in.
  void barIsToldAtItsPaceAcrossTheCap() {
    ShowActive();
    QScrollBar* bar = Form1->ListView1->verticalScrollBar();
    const EventRecorder recorder;
    for (int row = 0; row < 3 * (kReceivedRowCap + 1) + 40; ++row) {
      AddReceivedRow(CanMessage{0, 0x7FF, 0, 0, {}});
      if (row % 10 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QTest::qWait(1200);  // the last interval ends
    const auto barEvents = [&](std::initializer_list<QAccessible::Event> types) {
      std::vector<Heard> found;
      for (const Heard& event : recorder.events) {
        const bool ofTheBar = event.object == bar || event.object == bar->parent();
        if (ofTheBar && std::find(types.begin(), types.end(), event.type) != types.end()) found.push_back(event);
      }
      return found;
    };
    const std::vector<Heard> shown = barEvents({QAccessible::ObjectShow, QAccessible::ObjectHide});
    const std::vector<Heard> values = barEvents({QAccessible::ValueChanged});
    for (const std::vector<Heard>* told : {&shown, &values}) {
      for (std::size_t i = 1; i < told->size(); ++i) {
        const qint64 gap = (*told)[i].atMs - (*told)[i - 1].atMs;
        QVERIFY2(gap >= 450, qPrintable(QString("%1 events, %2 ms apart").arg(told->size()).arg(gap)));
      }
    }
    QVERIFY(bar->isVisible());
    QVERIFY(shown.empty() || shown.back().type == QAccessible::ObjectShow);
    QVERIFY(!values.empty());
    QCOMPARE(values.back().text, QString::number(bar->value()));
  }

  // One scroll step per row: the bar's value changes go to a screen reader
  // at most twice a second, the last one with the value the bar ends at.
  void scrollBarTellsItsValuePaced() {
    ShowActive();
    QScrollBar* bar = Form1->ListView1->verticalScrollBar();
    const EventRecorder recorder;
    AddRows(400);
    QVERIFY(bar->value() > 300);
    QCOMPARE(recorder.Of(bar, QAccessible::ValueChanged).size(), std::size_t{0});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.Of(bar, QAccessible::ValueChanged).size(), std::size_t{1}, 5000);
    QCOMPARE(recorder.Of(bar, QAccessible::ValueChanged)[0].text, QString::number(bar->value()));
    QTest::qWait(700);
    QCOMPARE(recorder.Of(bar, QAccessible::ValueChanged).size(), std::size_t{1});
  }

 private:
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
