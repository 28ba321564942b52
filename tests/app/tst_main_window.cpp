// The main window on the real widgets, with the serial library replaced by the
// recording stand-in.

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "adapter/uart.h"
#include "app/received_list/received_list.h"
#include "platform/sleep.h"
#include "tests/app/description_edit.h"
#include "tests/app/failed_open_cases.h"
#include "tests/app/test_window.h"
#include "tests/receive/received_rows.h"
#include "tests/uart_recorder/uart_recorder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryFile>
#endif

namespace {

// Whether this Windows program runs under wine (its ntdll has wine_get_version).
bool UnderWine() {
#ifdef _WIN32
  // GetModuleHandleA only looks up a module that is already loaded and takes no reference on it,
  // so there is nothing to release. The null check must come first, because GetProcAddress with a
  // null handle searches the program itself instead of ntdll.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  // Elsewhere the answer is fixed, so the time limit in closeComAndExitMakeNoCallWhileClosed
  // applies to every run there.
  return false;
#endif
}

using Accessor = QWidget* (*)(const TForm1*);
// Expands to two initialisers, the name as text and a lambda without captures that converts to
// Accessor: CONTROL(Label1) fills ControlState::name with "Label1" and ControlState::control with
// a reader of form->Label1. The pointer is read when the test calls the lambda, not when the table
// is built; it has to be so, since the table exists before any window and init makes a new window
// for each row.
#define CONTROL(field) #field, [](const TForm1* form) -> QWidget* { return form->field; }

// What the window shows once created: every control, in declaration order.
struct ControlState {
  // Serves both as the test row's name and as the objectName the control must carry.
  const char* name;
  Accessor control;
  // Compared with the control's own meta object, so it is the exact class: a class derived from
  // the one named here would fail the row.
  const char* className;
  // The objectName of the direct parent, which also fixes the coordinates in which bounds is
  // given.
  const char* parent;
  // Relative to the parent. For a label only the top left corner must match exactly; its width and
  // height here are not compared.
  QRect bounds;
  QString text;  // caption, title or text
  bool enabled = true;
  // Rows for combo boxes write 0 here only to reach the items that follow by position; the value
  // is compared for line edits alone.
  int maxLength = 32767;  // edits only: 32767 is no limit
  QStringList items = {};
};

// The position in the list is the port number less one: COM5 is item 4. SelectSettings and the
// tests below rely on that.
const QStringList kPortItems{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
// The position has no arithmetic tie to the rate, so code that needs one from the other searches
// for the text or keeps a parallel list.
const QStringList kBaudItems{"9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"};

// Each row becomes one run of controlStartsAsDescribed. Only the Close COM and Send buttons start
// disabled, as they need an open port. The selected texts agree with the settings that
// windowStartsAsDescribed expects: COM1, 115200, 8, NONE and 1 stand for 1, 115200, 8, 0 and 0.
const ControlState kInitialControls[] = {
    {CONTROL(Button_Exit), "QPushButton", "Form1", {632, 280, 89, 25}, "Exit"},
    {CONTROL(GroupBox1), "QGroupBox", "Form1", {8, 8, 457, 121}, ""},
    {CONTROL(Button_CloseCOM), "QPushButton", "GroupBox1", {334, 72, 75, 25}, "Close COM", false},
    {CONTROL(Button_OpenCOM), "QPushButton", "GroupBox1", {334, 32, 75, 25}, "Open COM"},
    {CONTROL(Combo_COMPort), "QComboBox", "GroupBox1", {16, 36, 89, 21}, "COM1", true, 0, kPortItems},
    {CONTROL(Combo_COMData), "QComboBox", "GroupBox1", {16, 84, 89, 21}, "8", true, 0, {"5", "6", "7", "8"}},
    {CONTROL(Combo_COMParity),
     "QComboBox",
     "GroupBox1",
     {120, 84, 89, 21},
     "NONE",
     true,
     0,
     {"NONE", "ODD", "EVEN"}},
    {CONTROL(Combo_COMStop), "QComboBox", "GroupBox1", {224, 84, 89, 21}, "1", true, 0, {"1", "1.5", "2"}},
    {CONTROL(Combo_COMBaud), "QComboBox", "GroupBox1", {120, 36, 89, 21}, "115200", true, 0, kBaudItems},
    {CONTROL(Label1), "QLabel", "GroupBox1", {16, 20, 46, 13}, "COM Port"},
    {CONTROL(Label2), "QLabel", "GroupBox1", {120, 20, 51, 13}, "Baud Rate"},
    {CONTROL(Label15), "QLabel", "GroupBox1", {16, 68, 38, 13}, "Data Bit"},
    {CONTROL(Label16), "QLabel", "GroupBox1", {120, 68, 41, 13}, "Parity Bit"},
    {CONTROL(Label17), "QLabel", "GroupBox1", {224, 68, 37, 13}, "Stop Bit"},
    {CONTROL(GroupBox2), "QGroupBox", "Form1", {8, 136, 457, 177}, "Send CAN Message"},
    {CONTROL(Label13), "QLabel", "GroupBox2", {160, 20, 23, 13}, "RTR"},
    {CONTROL(Label14), "QLabel", "GroupBox2", {200, 20, 21, 13}, "DLC"},
    {CONTROL(Label4), "QLabel", "GroupBox2", {120, 20, 32, 13}, "MODE"},
    {CONTROL(Label3), "QLabel", "GroupBox2", {48, 20, 36, 13}, "ID(Hex)"},
    {CONTROL(Edit_MsgID), "QLineEdit", "GroupBox2", {16, 36, 97, 21}, "7FF", true, 3},
    {CONTROL(Edit_MODE), "QLineEdit", "GroupBox2", {120, 36, 33, 21}, "0", true, 1},
    {CONTROL(Edit_RTR), "QLineEdit", "GroupBox2", {160, 36, 33, 21}, "0", true, 1},
    {CONTROL(Edit_DLC), "QLineEdit", "GroupBox2", {200, 36, 33, 21}, "0", true, 1},
    {CONTROL(Label12), "QLabel", "GroupBox2", {328, 68, 28, 13}, "D7(H)"},
    {CONTROL(Label11), "QLabel", "GroupBox2", {284, 68, 28, 13}, "D6(H)"},
    {CONTROL(Label10), "QLabel", "GroupBox2", {240, 68, 28, 13}, "D5(H)"},
    {CONTROL(Label9), "QLabel", "GroupBox2", {196, 68, 28, 13}, "D4(H)"},
    {CONTROL(Label8), "QLabel", "GroupBox2", {152, 68, 28, 13}, "D3(H)"},
    {CONTROL(Label7), "QLabel", "GroupBox2", {108, 68, 28, 13}, "D2(H)"},
    {CONTROL(Label6), "QLabel", "GroupBox2", {64, 68, 28, 13}, "D1(H)"},
    {CONTROL(Label5), "QLabel", "GroupBox2", {20, 68, 28, 13}, "D0(H)"},
    {CONTROL(Edit_D0), "QLineEdit", "GroupBox2", {16, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D1), "QLineEdit", "GroupBox2", {60, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D2), "QLineEdit", "GroupBox2", {104, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D3), "QLineEdit", "GroupBox2", {148, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D4), "QLineEdit", "GroupBox2", {192, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D5), "QLineEdit", "GroupBox2", {236, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D6), "QLineEdit", "GroupBox2", {280, 84, 37, 21}, "00", true, 2},
    {CONTROL(Edit_D7), "QLineEdit", "GroupBox2", {324, 84, 37, 21}, "00", true, 2},
    {CONTROL(Button_Send), "QPushButton", "GroupBox2", {368, 142, 81, 25}, "Send", false},
    {CONTROL(SendEdit), "QLineEdit", "GroupBox2", {15, 144, 330, 21}, ""},
    {CONTROL(CANCheckBox), "QCheckBox", "GroupBox2", {15, 120, 121, 17}, "Use CAN Message"},
    {CONTROL(GroupBox3), "QGroupBox", "Form1", {8, 320, 713, 217}, "Receive CAN Message"},
    {CONTROL(ListView1), "TReceivedListView", "GroupBox3", {6, 20, 699, 149}, ""},
    {CONTROL(Button_Clear), "QPushButton", "GroupBox3", {304, 176, 89, 25}, "Clear"},
};
// A row lost from the table would otherwise just mean one test run fewer and go unnoticed. Whoever
// adds or removes a control changes this count together with the table.
static_assert(std::size(kInitialControls) == 45);

// The casts may stand in any order, because no widget is of two of these classes. The check box is
// caught by the first one, as it is a QAbstractButton. The list view matches none and gives a null
// string, which compares equal to the "" in its table row.
QString ShownText(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentText();
  return {};
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The five settings as one comparable value.
std::vector<std::int64_t> Settings() {
  // Port, baud rate, data bits, parity, stop bits: the expected vectors in all test data keep this
  // order. Comparing all five at once also catches a box that writes into another box's setting.
  return {SerialSettings.COMPort, SerialSettings.COMBaud, SerialSettings.COMDataBits,
          SerialSettings.COMParity, SerialSettings.COMStopBits};
}

// Keeps the worker's polls, unlike UiOps. It suits tests in which no poll may occur at all, such
// as a failed open.
std::vector<std::string> Ops(const std::vector<uart_recorder::Call>& calls) {
  std::vector<std::string> ops;
  for (const auto& call : calls) ops.push_back(call.op);
  return ops;
}

// The calls of the UI thread, without the receive worker's polls.
std::vector<std::string> UiOps(const std::vector<uart_recorder::Call>& calls) {
  // The worker polls at its own pace, so how many "waiting" and "read" calls fall between two
  // clicks differs from run to run. Without them the remaining list can be compared exactly.
  std::vector<std::string> ops;
  for (const auto& call : calls) {
    if (call.op != "waiting" && call.op != "read") ops.push_back(call.op);
  }
  return ops;
}

// Gives null for an unknown name, and the callers use the result unchecked, so the names in their
// test data must be real object names.
QComboBox* Combo(const QString& name) { return Form1->findChild<QComboBox*>(name); }

// Selects the items of the five boxes that stand for `settings`.
void SelectSettings(const TSerialSettings& settings) {
  // Ports count from 1 and items from 0, so port 5 selects item 4.
  Form1->Combo_COMPort->setCurrentIndex(settings.COMPort - 1);
  // The rate is found by its decimal text: 57600 is item 3. A rate outside the list gives -1,
  // which leaves the box without a selection, and the window then stores the value for no
  // selection instead of the wanted one.
  Form1->Combo_COMBaud->setCurrentIndex(int(kBaudItems.indexOf(QString::number(settings.COMBaud))));
  // 5 to 8 data bits are items 0 to 3. Parity and stop bits below need no conversion, as their
  // stored values are the item positions themselves.
  Form1->Combo_COMData->setCurrentIndex(settings.COMDataBits - 5);
  Form1->Combo_COMParity->setCurrentIndex(settings.COMParity);
  Form1->Combo_COMStop->setCurrentIndex(settings.COMStopBits);
}

// What the recording library is to tell of a port the open tried.
uart_recorder::PortDescription DescriptionOf(const PortMeaning& tried) {
  // The braces fill PortDescription by position, so the order here must follow the order of its
  // members. Neighbouring values of like type could be swapped without a compile error.
  const DialectMeaning& d = tried.dialect;
  return {tried.device.toStdString(), tried.systemName.toStdString(), std::uint16_t(tried.found), tried.chosenBy,
          tried.refusedBy, d.kind, d.bitRate, d.bitRateDigit, d.setting.toStdString(), d.failedCommand, d.failedAnswer, d.refusedLines,
          d.lastAnswer.toStdString(), tried.closingLeftMs};
}

// What Ctrl+C copies from the message box that `opening` opens (the real
// box, not the tests' recorder); `look` sees the box first. The box is then closed.
QString CopiedFromBoxOf(const std::function<void()>& opening, const std::function<void(QMessageBox*)>& look = {}) {
  // The sink is not put back on return. A test that also reads dialogs.shown has to do so before
  // it calls this function, as failedOpenNamesTheDevicesGroup does.
  SetDialogSink({});
  // Text left from an earlier copy could otherwise pass for what this box gave.
  QGuiApplication::clipboard()->clear();
  QString copied;
  // The box runs its own event loop inside opening(), so nothing after that call runs while the
  // box is up. The timer fires within that loop and does the work from there.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box may not exist yet or may not be shown yet; the next timeout, 10 ms later, looks
    // again.
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before anything is done with the box, so that no later timeout handles the same box
    // twice.
    poll.stop();
    if (look) look(box);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text();
    // Ends the box's event loop, which lets opening() return. Without it the test would hang here.
    box->done(QMessageBox::Ok);
  });
  poll.start(10);
  // If this shows no box, it returns without the timer having found one, and the result is an
  // empty string; the callers' searches for expected lines then fail.
  opening();
  return copied;
}

// The port box's description, as a screen reader asks for it.
QString PortBoxDescription() {
  // Asked anew at each call, so tests can compare the description before and after an event.
  return QAccessible::queryAccessibleInterface(Form1->Combo_COMPort)->text(QAccessible::Description);
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<std::int64_t>)

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every data row, not only once for each test function. The window is created last,
  // because the wrong values set before it are what its creation has to replace;
  // windowStartsAsDescribed then checks that it did.
  void init() {
    uart_recorder::Reset();
    SerialSettings = {5, 9600, 5, 2, 2};  // not the defaults: the window must set them
    COMOpen = 1;                          // the window must clear it
    QVERIFY(CreateTestWindow(dialogs));
  }

  // Also runs after tests that have removed the window themselves: closeBoxWhileOpenClosesPort and
  // missingControlFailsCreateForm end with Form1 null. The latter even calls it directly to begin
  // without a window.
  void cleanup() { DestroyTestWindow(); }

  void controlStartsAsDescribed_data() {
    // Only the position in kInitialControls travels as test data; the test function fetches the
    // full entry from the table.
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kInitialControls)); ++row) {
      QTest::newRow(kInitialControls[row].name) << row;
    }
  }
  void controlStartsAsDescribed() {
    QFETCH(int, row);
    const ControlState& expected = kInitialControls[row];
    QWidget* control = expected.control(Form1);
    QVERIFY(control);
    QCOMPARE(control->objectName(), QString(expected.name));
    QCOMPARE(control->metaObject()->className(), expected.className);
    QCOMPARE(control->parentWidget()->objectName(), QString(expected.parent));
    QCOMPARE(ShownText(control), expected.text);
    QCOMPARE(control->isEnabled(), expected.enabled);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // A label sizes itself to its caption in whatever font stands in.
      QCOMPARE(label->pos(), expected.bounds.topLeft());
      // The caption must fit, but no upper limit is set, since the width depends on the font found
      // on the machine.
      QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
      QVERIFY(label->height() >= label->fontMetrics().height());
    } else {
      QCOMPARE(control->geometry(), expected.bounds);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) QCOMPARE(edit->maxLength(), expected.maxLength);
    if (auto* box = qobject_cast<QComboBox*>(control)) {
      // Editable but with NoInsert: the user may type a value, yet typing only picks an existing
      // item. typedTextSelectsMatchingItemOrNone tests that behaviour.
      QVERIFY(box->isEditable());
      QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
      QCOMPARE(Items(box), expected.items);
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) QVERIFY(check->isChecked());
  }

  void windowStartsAsDescribed() {
    QCOMPARE(Form1->windowTitle(), QString("Form1"));
    // font() tells the family asked for, whether or not the machine has it. QFontInfo on the next
    // line tells about the font really used, so the size is checked on what is drawn.
    QCOMPARE(Form1->font().family(), QString("MS Sans Serif"));
    QCOMPARE(QFontInfo(Form1->Label1->font()).pixelSize(), 11);
    QVERIFY(Form1->windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(COMOpen.load(), 0);
    // init stored 5, 9600, 5, 2, 2 beforehand, so these values can only come from creating the
    // window.
    QCOMPARE(Settings(), (std::vector<std::int64_t>{1, 115200, 8, 0, 0}));
    QVERIFY(!Form1->isVisible());  // constructed hidden; Run shows it
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The frame geometry includes the title bar and borders and is reliable only once the window
    // is shown, hence the wait before it.
    QCOMPARE(Form1->frameGeometry(), QRect(152, 102, 747, 569));
  }

  // Shown on the screen that holds the stored place (152, 102), else on the primary one, of the
  // screens the offscreen platform was given for this run (tests/app/screens), or on the X screen
  // of the Windows tests: at the stored place where the whole window fits there, else moved in
  // just far enough, at its size.
  void windowShowsWhollyOnItsScreen() {
    // The area a screen leaves to windows, and where the window's frame must then have its top
    // left corner.
    struct Placement {
      QRect available;
      QPoint topLeft;
    };
    // The frame is 747 x 569, so at the stored place it reaches x = 899 and y = 671. On 1097 x 617
    // the width fits but the height does not, so y becomes 617 - 569 = 48. On 800 x 600 both are
    // short: x = 800 - 747 = 53 and y = 600 - 569 = 31. On the screen that begins at x = 1920 only
    // x has to move, to the left edge, since 671 is within 768.
    const Placement placements[] = {
        {{0, 0, 1920, 1080}, {152, 102}},  // a desktop: the stored place
        {{0, 0, 1280, 1024}, {152, 102}},  // the Windows tests' X screen under wine: the stored place
        {{0, 0, 1097, 617}, {152, 48}},    // 1920 x 1080 at a scale of 1.75: moved up
        {{0, 0, 800, 600}, {53, 31}},      // a small screen: moved up and left
        {{1920, 0, 1024, 768}, {1920, 102}},  // a second screen beside: the stored place is on none
    };
    // screenAt gives null when no screen covers the point, as with the screen that begins at x =
    // 1920; the primary screen is used then.
    const QScreen* holder = QGuiApplication::screenAt(QPoint(152, 102));
    if (holder == nullptr) holder = QGuiApplication::primaryScreen();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const QRect available = holder->availableGeometry();
    // The screen is recognised by its exact available area. A run on a screen that has no entry
    // fails with that screen's measures, so a new test screen needs a new entry with its expected
    // place.
    const auto placement = std::find_if(std::begin(placements), std::end(placements),
                                        [&](const Placement& known) { return known.available == available; });
    QVERIFY2(placement != std::end(placements),
             qPrintable(QString("no placement known for a screen of %1 x %2 at %3, %4")
                            .arg(available.width()).arg(available.height()).arg(available.x()).arg(available.y())));
    QCOMPARE(Form1->frameGeometry(), QRect(placement->topLeft, QSize(747, 569)));
    QVERIFY(available.contains(Form1->frameGeometry()));
  }

  // A screen reader names each edit field by its own label, and finds each setting box labelled by
  // its own: no field is left to the group's title alone.
  void fieldIsNamedByItsLabel_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    const std::pair<const char*, const char*> pairs[] = {
        {"Combo_COMPort", "Label1"}, {"Combo_COMBaud", "Label2"}, {"Combo_COMData", "Label15"},
        {"Combo_COMParity", "Label16"}, {"Combo_COMStop", "Label17"}, {"Edit_MsgID", "Label3"},
        {"Edit_MODE", "Label4"}, {"Edit_RTR", "Label13"}, {"Edit_DLC", "Label14"}};
    for (const auto& [field, label] : pairs) QTest::newRow(field) << field << label;
    // The data bytes' labels are numbered on from 5: Edit_D0 goes with Label5, Edit_D3 with Label8
    // and Edit_D7 with Label12.
    for (int i = 0; i < 8; ++i) {
      const QString field = QString("Edit_D%1").arg(i);
      QTest::newRow(qPrintable(field)) << field << QString("Label%1").arg(5 + i);
    }
  }
  void fieldIsNamedByItsLabel() {
    QFETCH(QString, field);
    QFETCH(QString, label);
    QWidget* fieldWidget = Form1->findChild<QWidget*>(field);
    auto* labelWidget = Form1->findChild<QLabel*>(label);
    QVERIFY(fieldWidget && labelWidget);
    QAccessibleInterface* fieldAccess = QAccessible::queryAccessibleInterface(fieldWidget);
    QAccessibleInterface* labelAccess = QAccessible::queryAccessibleInterface(labelWidget);
    QVERIFY(fieldAccess && labelAccess);

    QStringList labelledBy;  // the labels among what labels the field (its group box may be there too)
    // Asks the field for the objects that label it. The group box can be among them, so only those
    // with the role of static text are kept.
    for (const auto& [other, relation] : fieldAccess->relations(QAccessible::Label)) {
      if (other->role() == QAccessible::StaticText) labelledBy << other->object()->objectName();
    }
    // The whole list is compared, so a second label on the field fails just as a missing or wrong
    // one does.
    QCOMPARE(labelledBy, QStringList{label});
    QStringList labels;
    // The same tie seen from the other end: the label must name this field and no other. A label
    // attached to two fields would pass the first check and fail here.
    for (const auto& [other, relation] : labelAccess->relations(QAccessible::Labelled)) {
      labels << other->object()->objectName();
    }
    QCOMPARE(labels, QStringList{field});
    // The spoken name is compared for line edits alone; for the combo boxes the relations above
    // are the whole check.
    if (qobject_cast<QLineEdit*>(fieldWidget)) {
      QCOMPARE(fieldAccess->text(QAccessible::Name), labelWidget->text());
    }
  }

  void rawTextFieldHasItsOwnName() {
    // No label in the table belongs to this field, so its name cannot come from a label as the
    // others' do.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(Form1->SendEdit);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), QString("Raw text"));
  }

  void listViewStartsAsDescribed() {
    TReceivedListView* list = Form1->ListView1;
    const QStringList captions{"No.", "Mode", "ID", "RTR", "DLen", "D0", "D1",
                               "D2",  "D3",   "D4", "D5",  "D6",   "D7"};
    const QAbstractItemModel* rows = list->model();
    QCOMPARE(rows->columnCount(), 13);
    for (int column = 0; column < 13; ++column) {
      QCOMPARE(rows->headerData(column, Qt::Horizontal).toString(), captions[column]);
      QCOMPARE(list->columnWidth(column), column == 0 ? 40 : column < 3 ? 80 : 50);
      // The role's value holds horizontal and vertical flags together. The mask drops the vertical
      // part, which this test leaves open.
      const Qt::Alignment horizontal =
          Qt::Alignment(rows->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
          Qt::AlignHorizontal_Mask;
      QCOMPARE(horizontal, column == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    QCOMPARE(rows->rowCount(), 0);
    QVERIFY(list->showGrid());
    QVERIFY(list->verticalHeader()->isHidden());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->focusPolicy(), Qt::ClickFocus);
    // property() gives an invalid value for an unknown name, and that differs from 0, so this
    // fails also when the property is absent.
    QCOMPARE(list->property("RowComplete"), QVariant(0));
  }

  void clickingAColumnHeaderChangesNothing() {
    TReceivedListView* list = Form1->ListView1;
    // Added out of order on purpose. Sorted upwards, the first row would show 0; sorted downwards,
    // the last row would show 0. Finding 2 in the first row and 1 in the last therefore rules out
    // both.
    for (const std::int32_t number : {2, 0, 1}) {
      RecvCount = number;
      AddReceivedRow(CanMessage{});
    }
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
    QCOMPARE(CellText(0, 0), QString("2"));
    QCOMPARE(CellText(2, 0), QString("1"));
    // A click on a table's header can also select the whole column; that must not happen either.
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
  }

  void tabVisitsEnabledControlsInOrder_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QStringList>("visited");
    const QStringList sendFields{"Edit_MsgID", "Edit_MODE", "Edit_RTR", "Edit_DLC", "Edit_D0", "Edit_D1",
                                 "Edit_D2",    "Edit_D3",   "Edit_D4",  "Edit_D5",  "Edit_D6", "Edit_D7"};
    // With the port closed, Close COM and Send are disabled and Tab passes over them; with it
    // open, Open COM and the five setting boxes are. The received list is in neither row because
    // it takes focus by click only. Note that the baud rate box comes last of the five, after the
    // stop bits.
    QTest::newRow("port closed") << false
                                 << QStringList{"Button_OpenCOM",  "Combo_COMPort", "Combo_COMData",
                                                "Combo_COMParity", "Combo_COMStop", "Combo_COMBaud"} +
                                        sendFields +
                                        QStringList{"SendEdit", "CANCheckBox", "Button_Clear", "Button_Exit"};
    QTest::newRow("port open") << true
                               << QStringList{"Button_CloseCOM"} + sendFields +
                                      QStringList{"Button_Send", "SendEdit", "CANCheckBox", "Button_Clear",
                                                  "Button_Exit"};
  }
  void tabVisitsEnabledControlsInOrder() {
    QFETCH(bool, portOpen);
    QFETCH(QStringList, visited);
    // Clicked before the focus is placed, because opening changes which controls can take the
    // focus.
    if (portOpen) Click(Form1->Button_OpenCOM);
    Form1->show();
    Form1->activateWindow();
    // Key focus exists only in an active window; without this wait focusWidget() could still be
    // null below.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Button_Exit ends both expected lists, so starting from it makes the first Tab wrap round to
    // the first control, and the loop goes round exactly once.
    Form1->Button_Exit->setFocus(Qt::TabFocusReason);
    QStringList order;
    // As many steps as names expected. A control that wrongly takes the focus pushes the later
    // names back and Button_Exit off the end, so extra stops are found as well as missing ones.
    for (int step = 0; step < visited.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, visited);
  }

  void comboStoresValueOfSelection_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("index");
    QTest::addColumn<std::vector<std::int64_t>>("settings");
    const auto row = [](const char* name, const char* box, int index, std::vector<std::int64_t> settings) {
      QTest::newRow(name) << QString(box) << index << settings;
    };
    for (int i = 0; i < 9; ++i) {
      // Item i stands for port i + 1; the other four settings must keep their starting values in
      // each row.
      row(qPrintable(kPortItems[i]), "Combo_COMPort", i, {i + 1, 115200, 8, 0, 0});
    }
    // These must stay in step with kBaudItems: the text at a position and the number here are
    // taken as one pair.
    const std::int64_t bauds[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int i = 0; i < 8; ++i) {
      row(qPrintable(kBaudItems[i]), "Combo_COMBaud", i, {1, bauds[i], 8, 0, 0});
    }
    for (int i = 0; i < 4; ++i) {
      row(qPrintable(QString("%1 data bits").arg(i + 5)), "Combo_COMData", i, {1, 115200, i + 5, 0, 0});
    }
    row("NONE", "Combo_COMParity", 0, {1, 115200, 8, 0, 0});
    row("ODD", "Combo_COMParity", 1, {1, 115200, 8, 1, 0});
    row("EVEN", "Combo_COMParity", 2, {1, 115200, 8, 2, 0});
    row("1 stop bit", "Combo_COMStop", 0, {1, 115200, 8, 0, 0});
    row("1.5 stop bits", "Combo_COMStop", 1, {1, 115200, 8, 0, 1});
    row("2 stop bits", "Combo_COMStop", 2, {1, 115200, 8, 0, 2});
    // Item 1 is selected first, so that even a value equal to the default must be stored.
    row("port no selection", "Combo_COMPort", -1, {1, 115200, 8, 0, 0});
    // Without a selection the rate becomes 921600, not the starting 115200. For the other boxes
    // the value for no selection is the same as the starting one.
    row("baud no selection", "Combo_COMBaud", -1, {1, 921600, 8, 0, 0});
    row("data bits no selection", "Combo_COMData", -1, {1, 115200, 8, 0, 0});
    row("parity no selection", "Combo_COMParity", -1, {1, 115200, 8, 0, 0});
    row("stop bits no selection", "Combo_COMStop", -1, {1, 115200, 8, 0, 0});
  }
  void comboStoresValueOfSelection() {
    QFETCH(QString, box);
    QFETCH(int, index);
    QFETCH(std::vector<std::int64_t>, settings);
    // For rows whose index is 1, the next call changes nothing, and the value checked is the one
    // stored here.
    Combo(box)->setCurrentIndex(1);
    Combo(box)->setCurrentIndex(index);
    QCOMPARE(Settings(), settings);
  }

  void typedTextSelectsMatchingItemOrNone_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::addColumn<std::vector<std::int64_t>>("settings");
    QTest::newRow("port item") << "Combo_COMPort"
                               << "COM3" << 2 << std::vector<std::int64_t>{3, 115200, 8, 0, 0};
    // The letters' case does not matter for the match, but the box keeps the text as typed: it
    // still reads "com4".
    QTest::newRow("port other case") << "Combo_COMPort"
                                     << "com4" << 3 << std::vector<std::int64_t>{4, 115200, 8, 0, 0};
    // "COM10" begins with the item "COM1", yet a matching beginning must not count. The stored
    // port is 1 both for COM1 and for no selection, so only the index of -1 tells the two apart.
    QTest::newRow("port no item") << "Combo_COMPort"
                                  << "COM10" << -1 << std::vector<std::int64_t>{1, 115200, 8, 0, 0};
    QTest::newRow("baud item") << "Combo_COMBaud"
                               << "57600" << 3 << std::vector<std::int64_t>{1, 57600, 8, 0, 0};
    QTest::newRow("baud no item") << "Combo_COMBaud"
                                  << "12345" << -1 << std::vector<std::int64_t>{1, 921600, 8, 0, 0};
    // Nothing is typed after the Backspace, so this row tests clearing the text alone.
    QTest::newRow("baud emptied") << "Combo_COMBaud"
                                  << "" << -1 << std::vector<std::int64_t>{1, 921600, 8, 0, 0};
    QTest::newRow("data no item") << "Combo_COMData"
                                  << "9" << -1 << std::vector<std::int64_t>{1, 115200, 8, 0, 0};
    QTest::newRow("parity item") << "Combo_COMParity"
                                 << "EVEN" << 2 << std::vector<std::int64_t>{1, 115200, 8, 2, 0};
    QTest::newRow("parity no item") << "Combo_COMParity"
                                    << "MARK" << -1 << std::vector<std::int64_t>{1, 115200, 8, 0, 0};
    QTest::newRow("stop item") << "Combo_COMStop"
                               << "1.5" << 1 << std::vector<std::int64_t>{1, 115200, 8, 0, 1};
    QTest::newRow("stop no item") << "Combo_COMStop"
                                  << "3" << -1 << std::vector<std::int64_t>{1, 115200, 8, 0, 0};
  }
  void typedTextSelectsMatchingItemOrNone() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(std::vector<std::int64_t>, settings);
    QComboBox* combo = Combo(box);
    const int items = combo->count();
    combo->setCurrentIndex(1);  // a value differing from the no-selection value
    QLineEdit* edit = combo->lineEdit();
    // The old text is removed first, so the typed characters are all the box holds. They arrive
    // one key at a time, and only the state after the last one is checked.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QCOMPARE(combo->currentIndex(), index);
    // The text must be left as typed even where a match was found, so the window may not replace
    // it with the item's own spelling.
    QCOMPARE(combo->currentText(), typed);
    QCOMPARE(Settings(), settings);
    // Return is what makes an editable box add its text by default. The count and the settings are
    // compared again after it, since Return must change neither.
    QTest::keyClick(edit, Qt::Key_Return);  // typing never adds an item
    QCOMPARE(combo->count(), items);
    QCOMPARE(Settings(), settings);
  }

  void openComHandsSettingsToOpen_data() {
    QTest::addColumn<std::vector<int>>("selections");  // port, baud, data, parity, stop; -1 leaves the box
    QTest::addColumn<std::vector<std::int64_t>>("arguments");
    QTest::newRow("defaults") << std::vector<int>{-1, -1, -1, -1, -1}
                              << std::vector<std::int64_t>{1, 115200, 8, 0, 0};
    // Positions 8, 0, 2, 1, 2 become port 8 + 1 = 9, rate 9600, 2 + 5 = 7 data bits, parity 1 and
    // stop bits 2. The last two are passed on as positions, so in the next row 1.5 stop bits is
    // handed over as 1.
    QTest::newRow("chosen") << std::vector<int>{8, 0, 2, 1, 2} << std::vector<std::int64_t>{9, 9600, 7, 1, 2};
    QTest::newRow("1.5 stop bits") << std::vector<int>{2, 7, 0, 2, 1}
                                   << std::vector<std::int64_t>{3, 921600, 5, 2, 1};
  }
  void openComHandsSettingsToOpen() {
    QFETCH(std::vector<int>, selections);
    QFETCH(std::vector<std::int64_t>, arguments);
    QComboBox* boxes[] = {Form1->Combo_COMPort, Form1->Combo_COMBaud, Form1->Combo_COMData,
                          Form1->Combo_COMParity, Form1->Combo_COMStop};
    for (int i = 0; i < 5; ++i) {
      if (selections[i] >= 0) boxes[i]->setCurrentIndex(selections[i]);
    }
    Click(Form1->Button_OpenCOM);
    const auto opens = uart_recorder::CallsOf("open");
    // Placed before opens[0] is read: a failed comparison leaves the test, so the element is known
    // to exist.
    QCOMPARE(UiOps(uart_recorder::Calls()), std::vector<std::string>{"open"});  // besides the worker's polls
    // The recorder keeps the port apart from the other arguments; they are joined here in the
    // order that Settings() uses.
    std::vector<std::int64_t> passed{opens[0].port};
    passed.insert(passed.end(), opens[0].args.begin(), opens[0].args.end());
    QCOMPARE(passed, arguments);
    QCOMPARE(COMOpen.load(), 1);
    VerifyConnectionShown(true);
    QVERIFY(dialogs.shown.empty());
  }

  // The informative text tells what the open tried, whatever the ports stand for now.
  void failedOpenShowsWhatTheOpenTried_data() {
    QTest::addColumn<int>("index");
    const std::vector<FailedOpenCase> cases = failed_open::Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // No access: the device's real group decides (failedOpenNamesTheDevicesGroup).
      if (cases[i].platform == kThisPlatform && cases[i].code != UART_ERR_PERMISSION) {
        QTest::newRow(cases[i].scenario) << int(i);
      }
    }
  }
  void failedOpenShowsWhatTheOpenTried() {
    QFETCH(int, index);
    const FailedOpenCase c = failed_open::Cases()[std::size_t(index)];
    SelectSettings(c.settings);
    // What the ports stand for now is set to something other than what the last open is said to
    // have tried. A text built from the wrong one of the two descriptions would then name the
    // wrong device.
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 0, {"/dev/ttyUSB9", "", 9});
    for (const QString& port : c.present) {
      // The digits after "COM" give the port number: "COM7" becomes 7.
      uart_recorder::SetDescription(UART_DESCRIBE_NOW, port.mid(3).toInt(), {port.toStdString(), "Port", 9});
    }
    uart_recorder::SetDescription(UART_DESCRIBE_LAST_OPEN, c.settings.COMPort, DescriptionOf(c.tried));
    uart_recorder::SetRefusedSetting(c.refusedSetting);
    uart_recorder::SetOpenResult(c.code);
    Click(Form1->Button_OpenCOM);
    // Compared without filtering, so this also shows that no receive worker was started after the
    // failure.
    QCOMPARE(Ops(uart_recorder::Calls()), std::vector<std::string>{"open"});
    QCOMPARE(COMOpen.load(), 0);
    VerifyConnectionShown(false);
    // Checked before shown[0] is read in the lines below.
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Message);
    QCOMPARE(dialogs.shown[0].text, QString("Open COM Error, Error Code %1").arg(c.code));
    QCOMPARE(dialogs.shown[0].informative, c.text);
  }

  // Copied from the real box (Ctrl+C), each failed-open text gives the device
  // and each command as a line of its own, exactly what the operator must type.
  void failedOpenTextCopiesAsWhatToType_data() {
    QTest::addColumn<int>("index");
    const std::vector<FailedOpenCase> cases = failed_open::Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // No access: the device's real group decides (failedOpenNamesTheDevicesGroup copies that box).
      const bool typed = !cases[i].commands.isEmpty() || cases[i].platform == PortPlatform::Posix;
      if (cases[i].platform == kThisPlatform && typed && cases[i].code != UART_ERR_PERMISSION) {
        QTest::newRow(cases[i].scenario) << int(i);
      }
    }
  }
  void failedOpenTextCopiesAsWhatToType() {
    QFETCH(int, index);
    const FailedOpenCase c = failed_open::Cases()[std::size_t(index)];
    SelectSettings(c.settings);
    uart_recorder::SetDescription(UART_DESCRIBE_LAST_OPEN, c.settings.COMPort, DescriptionOf(c.tried));
    uart_recorder::SetRefusedSetting(c.refusedSetting);
    uart_recorder::SetOpenResult(c.code);
    for (const QString& port : c.present) {
      uart_recorder::SetDescription(UART_DESCRIBE_NOW, port.mid(3).toInt(), {port.toStdString(), "Port", 9});
    }
    // Split into lines so that contains() compares whole lines. A device or command that is only
    // part of a sentence does not count, since it could not be copied and used as it stands.
    const QStringList copied = CopiedFromBoxOf([] { Click(Form1->Button_OpenCOM); }).split('\n');
    QVERIFY2(copied.contains(QString("Open COM Error, Error Code %1").arg(c.code)), qPrintable(copied.join('|')));
    QStringList typed = c.commands;
    // On Windows the device name is not expected as a separate line, so only the commands are
    // looked for there.
    if (c.platform == PortPlatform::Posix && !c.tried.device.isEmpty()) typed << c.tried.device;
    for (const QString& line : typed) QVERIFY2(copied.contains(line), qPrintable(line + " not in " + copied.join('|')));
  }

  // A name of 4 KB (a path; on Windows a device's name) wraps inside the box:
  // every line of it lies within the box's width, and it is copied whole.
  void aLongPathWrapsInsideTheBox() {
    QString path = "/run";
    while (path.size() < 4096) path += "/serial-links-of-the-test-bench-" + QString::number(path.size());
    const bool windows = kThisPlatform == PortPlatform::Windows;
    // The long text goes where the platform's message takes its name from: the system's name for
    // the device on Windows, the device path elsewhere.
    uart_recorder::SetDescription(UART_DESCRIBE_LAST_OPEN, 1,
                                  windows ? uart_recorder::PortDescription{"COM1", path.toStdString(), 1,
                                                                           std::uint8_t(UART_CHOSEN_BY_SYSTEM)}
                                          : uart_recorder::PortDescription{path.toStdString(), "", 0,
                                                                           std::uint8_t(UART_CHOSEN_BY_VARIABLE)});
    uart_recorder::SetOpenResult(UART_ERR_NO_DEVICE);
    QRect box;
    QRect label;
    // The box is gone once its event loop ends, so its measures are copied out while it is on
    // screen and compared afterwards.
    const QStringList copied = CopiedFromBoxOf([] { Click(Form1->Button_OpenCOM); }, [&](QMessageBox* shown) {
      box = shown->rect();
      const auto* informative = shown->findChild<QLabel*>("qt_msgbox_informativelabel");
      // The label's position counts from its own parent; it is mapped to the box so that the two
      // rectangles can be compared.
      label = QRect(informative->mapTo(shown, QPoint(0, 0)), informative->size());
    }).split('\n');
    // Matched as one whole line, so the wrapping on screen must not put line breaks into the
    // copied text. On Windows the name stands in a sentence, elsewhere it is the entire line.
    QVERIFY(copied.contains(windows ? "COM1 is " + path + "." : path));
    QVERIFY2(box.contains(label), qPrintable(QString("label %1 wide in a box %2 wide").arg(label.right()).arg(box.width())));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without this limit the box could pass the check above simply by growing as wide as the text.
    QVERIFY(box.width() <= screen->availableGeometry().width());
  }

#ifndef _WIN32
  // Code 3 names the group the device belongs to, and advises joining it only where that helps.
  void failedOpenNamesTheDevicesGroup_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("told");
    // 0660 lets the group read and write, so joining it helps and the command is given. 0600 gives
    // the group nothing, so only the refusal is told. %1 stands twice in the first text, and a
    // single arg() call replaces both.
    QTest::newRow("the group may open it") << 0660 << "Code 3: permission denied: the device belongs to the group %1. "
                                                      "Join it with this command, then log in again:\n"
                                                      "sudo usermod -aG %1 $USER";
    QTest::newRow("the group may not") << 0600 << "Code 3: permission denied, and the device's group %1 may not "
                                                  "open it either.";
  }
  void failedOpenNamesTheDevicesGroup() {
    QFETCH(int, mode);
    QFETCH(QString, told);
    // A real file plays the device, because the group in the message is read from the file system
    // and not from the recorder. It is deleted when the test ends.
    QTemporaryFile device;
    QVERIFY(device.open());
    // Another group than the process's own where it may (as root), so that the group told is the device's.
    const group* tty = getgrnam("tty");
    // Not permitted for an ordinary user: the file then keeps the process's group, which is told as well.
    if (tty != nullptr && fchown(device.handle(), geteuid(), tty->gr_gid) != 0) QVERIFY(errno == EPERM);
    QVERIFY(fchmod(device.handle(), mode_t(mode)) == 0);
    struct stat status {};
    QVERIFY(fstat(device.handle(), &status) == 0);
    // Read back from the file rather than taken to be tty, because the change of group above may
    // have been refused or skipped.
    const QString groupName = QString::fromLocal8Bit(getgrgid(status.st_gid)->gr_name);
    uart_recorder::SetDescription(UART_DESCRIBE_LAST_OPEN, 1, {device.fileName().toStdString(), "", 1});
    uart_recorder::SetOpenResult(UART_ERR_PERMISSION);
    Click(Form1->Button_OpenCOM);
    // The recorded message is checked before the real box is used, because CopiedFromBoxOf takes
    // the recorder away.
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    const QString text = dialogs.shown[0].informative;
    QVERIFY2(text.contains(told.arg(groupName)), qPrintable(text));

    // Copied from the real box, the device and the command are lines of their own.
    const QStringList copied = CopiedFromBoxOf([] { Click(Form1->Button_OpenCOM); }).split('\n');
    QVERIFY2(copied.contains(device.fileName()), qPrintable(copied.join('|')));
    // With 0600 no command is offered, so only the device line is looked for.
    if (mode == 0660) QVERIFY2(copied.contains(QString("sudo usermod -aG %1 $USER").arg(groupName)), qPrintable(copied.join('|')));
  }
#endif

  // The mapping is there for a screen reader before anyone hovers, and is
  // asked again on focus, on a tooltip and after a failed open.
  void portBoxDescriptionTellsWhatThePortsStandForNow() {
    // The window reads the descriptions while it is being created, so they are set first and the
    // window made by init is replaced by a new one.
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 0, {"", "", 2});
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 1, {"/dev/ttyUSB0", "usb-Example_CAN-if00", 2});
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 2, {"/dev/ttyS0", "", 2});
    DestroyTestWindow();
    QVERIFY(CreateTestWindow(dialogs));
    // The ports without a device on one line.
    const QStringList lines =
        kThisPlatform == PortPlatform::Windows
            ? QStringList{"COM1: usb-Example_CAN-if00", "COM2 to COM9: not present"}
            : QStringList{"COM1: /dev/ttyUSB0 (usb-Example_CAN-if00)", "COM2: /dev/ttyS0", "COM3 to COM9: no device"};
    QCOMPARE(PortBoxDescription(), lines.join('\n'));

    // Changed after the description was built, so the new text can appear only if gaining the
    // focus makes the window ask again.
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 1, {"/dev/ttyACM0", "usb-Other_CAN-if00", 2});
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Combo_COMBaud->setFocus(Qt::TabFocusReason);  // whichever had it, the port box now gains it
    // Focusing a box that already has the focus sends no event, so this makes sure that the focus
    // really moves in the next step.
    QVERIFY(Form1->Combo_COMBaud->hasFocus());
    Form1->Combo_COMPort->setFocus(Qt::TabFocusReason);
    QVERIFY(PortBoxDescription().startsWith(kThisPlatform == PortPlatform::Windows ? "COM1: usb-Other_CAN-if00\n"
                                                                                 : "COM1: /dev/ttyACM0 (usb-Other_CAN-if00)\n"));

    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 1, {"", "", 1});
    // Sent directly, so the test need not move the mouse and wait for the tooltip delay.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), Form1->Combo_COMPort->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Form1->Combo_COMPort, &tip);
    // Missing ports need not be neighbours. Outside Windows COM2 still has its device, so the line
    // names COM1 alone and then the range COM3 to COM9.
    const QString unplugged =
        kThisPlatform == PortPlatform::Windows ? "COM1 to COM9: not present" : "COM1, COM3 to COM9: no device";
    QVERIFY(PortBoxDescription().endsWith(unplugged));
    QCOMPARE(Form1->Combo_COMPort->toolTip(), PortBoxDescription());

    // Neither focus nor a tooltip comes after this change, so only the failed open can bring the
    // new device into the description.
    uart_recorder::SetDescription(UART_DESCRIBE_NOW, 2, {"/dev/ttyUSB3", "usb-Third-if00", 3});
    uart_recorder::SetOpenResult(UART_ERR_NO_DEVICE);
    Click(Form1->Button_OpenCOM);
    // The line break at the end belongs to the check: a line with the missing ports must still
    // follow COM2.
    QVERIFY(PortBoxDescription().contains(kThisPlatform == PortPlatform::Windows ? "COM2: usb-Third-if00\n"
                                                                                 : "COM2: /dev/ttyUSB3 (usb-Third-if00)\n"));
  }

  void closeComClosesOpenedPortAndUnlocks() {
    // Item 4 is port 5. A port other than the starting one shows, in the check of closes[0] below,
    // that the close goes to the port that was opened.
    Form1->Combo_COMPort->setCurrentIndex(4);
    Click(Form1->Button_OpenCOM);
    Click(Form1->Button_CloseCOM);
    QCOMPARE(UiOps(uart_recorder::Calls()), (std::vector<std::string>{"open", "close"}));
    const auto closes = uart_recorder::CallsOf("close");
    QCOMPARE(closes[0].port, 5);
    QVERIFY(closes[0].portWasOpen);
    QCOMPARE(COMOpen.load(), 0);
    VerifyConnectionShown(false);
    Click(Form1->Button_OpenCOM);  // and the port can be opened again
    QCOMPARE(UiOps(uart_recorder::Calls()), (std::vector<std::string>{"open", "close", "open"}));
    QCOMPARE(COMOpen.load(), 1);
  }

  void closeComAndExitMakeNoCallWhileClosed() {
    Form1->Button_CloseCOMClick(Form1->Button_CloseCOM);  // the button is disabled: call the handler itself
    Form1->show();
    QElapsedTimer clock;
    clock.start();
    Click(Form1->Button_Exit);
    // No waits either. Not measurable under wine without a window manager: it
    // waits up to 2 s for a hidden window to be withdrawn.
    if (!UnderWine()) QVERIFY(clock.elapsed() < 900);
    QVERIFY(!Form1->isVisible());
    QVERIFY(uart_recorder::Calls().empty());
  }

  void exitClosesPortThenWindowAfterOneSecond() {
    Click(Form1->Button_OpenCOM);
    Form1->show();
    QElapsedTimer clock;
    clock.start();
    Click(Form1->Button_Exit);
    const qint64 elapsed = clock.elapsed();
    // The lower bound is the wait itself; the upper one leaves room for a slow machine but still
    // catches a second long wait.
    QVERIFY2(elapsed >= 1000 && elapsed < 5000, qPrintable(QString::number(elapsed)));
    QVERIFY(!Form1->isVisible());
    QCOMPARE(UiOps(uart_recorder::Calls()), (std::vector<std::string>{"open", "close"}));
    QCOMPARE(uart_recorder::CallsOf("close")[0].port, 1);
    // Looks at the unfiltered calls: the last of all being the close means the worker did not poll
    // after it.
    QCOMPARE(uart_recorder::Calls().back().op, std::string("close"));
    QCOMPARE(COMOpen.load(), 0);
    VerifyConnectionShown(true);  // Exit changes no control
  }

  void closeBoxWhileOpenClosesPort() {
    Click(Form1->Button_OpenCOM);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The native window handle exists only once the window has been shown, so the show above
    // cannot be left out.
    Form1->windowHandle()->close();  // as the window system's close does
    QVERIFY(!Form1->isVisible());
    QCOMPARE(UiOps(uart_recorder::Calls()), (std::vector<std::string>{"open", "close"}));
    QCOMPARE(uart_recorder::Calls().back().op, std::string("close"));
    QCOMPARE(COMOpen.load(), 0);
    // Counted before the window is deleted, so that a second close from the destructor would show
    // as a higher number.
    const std::size_t callsAtClose = uart_recorder::Calls().size();
    delete Form1;  // destroying the closed window calls nothing more
    // cleanup still runs after this test and must not meet a pointer to a deleted window.
    Form1 = nullptr;
    QCOMPARE(uart_recorder::Calls().size(), callsAtClose);
  }

  void workerStopsBeforePortCloses_data() {
    // The lambdas capture nothing and read Form1 when they are called. They are built before init
    // makes the window for the row, so a pointer taken here would be out of date.
    QTest::addColumn<std::function<void()>>("shutDown");
    QTest::newRow("Close COM") << std::function<void()>([] { Click(Form1->Button_CloseCOM); });
    QTest::newRow("Exit") << std::function<void()>([] { Click(Form1->Button_Exit); });
    QTest::newRow("close box") << std::function<void()>([] { Form1->windowHandle()->close(); });
  }
  void workerStopsBeforePortCloses() {
    QFETCH(std::function<void()>, shutDown);
    Click(Form1->Button_OpenCOM);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(RecvThread);  // Open COM started the receive worker
    // Waits until the worker has polled several times, so it is known to be running when the port
    // is shut. Without this the order of stopping and closing might never be put to the test.
    QTRY_VERIFY(uart_recorder::CallsOf("waiting").size() >= 3);
    shutDown();
    QVERIFY(!RecvThread);
    // Taken after the worker has gone, so no further calls can be added while the list is
    // examined.
    const auto calls = uart_recorder::Calls();
    QCOMPARE(calls.back().op, std::string("close"));  // no poll after the close
    QCOMPARE(uart_recorder::CallsOf("close").size(), std::size_t{1});
    // Starts at 1 because call 0 is the open itself, made while the port was still closed.
    for (std::size_t i = 1; i < calls.size(); ++i) QVERIFY(calls[i].portWasOpen);  // every call after open
  }

  void handlerExceptionIsShownAndWindowGoesOn_data() {
    // One row for each kind a handler can meet: the program's own exception type, another standard
    // exception, and a thrown value that is no exception object. The last carries no text, so an
    // error with empty text is expected.
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Exception") << std::function<void()>([] { throw Exception("Port table damaged"); })
                               << "Port table damaged";
    QTest::newRow("other standard exception")
        << std::function<void()>([] { throw std::runtime_error("'7FG' is not a hexadecimal number"); })
        << "'7FG' is not a hexadecimal number";
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << "";
  }
  void handlerExceptionIsShownAndWindowGoesOn() {
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, shown);
    // The failed open's message box is where the handler meets the exception.
    SetDialogSink([&](DialogKind kind, const QString& text, const QString& informative) {
      // Throws only for the failed open's message, so the error dialog that follows is recorded
      // normally. The message itself never reaches the list, which is why exactly one entry is
      // expected afterwards.
      if (kind == DialogKind::Message) thrower();
      dialogs.shown.push_back({kind, text, informative});
    });
    uart_recorder::SetOpenResult(UART_ERR_BUSY);
    Form1->show();
    Click(Form1->Button_OpenCOM);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Error);
    QCOMPARE(dialogs.shown[0].text, shown);
    VerifyConnectionShown(false);  // changed before the exception, and it stays changed
    uart_recorder::SetOpenResult(UART_OK);
    // The same button once more, now with a successful open: the exception must not have left the
    // window unable to work.
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    VerifyConnectionShown(true);
  }

  void missingControlFailsCreateForm_data() {
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("message");
    const auto without = [](const char* name) { return DescriptionWithout(name); };
    QTest::newRow("first control")
        << without("Button_Exit")
        << "The window description \"TFORM1\" has no QPushButton named \"Button_Exit\"";
    QTest::newRow("label in a group")
        << without("Label5") << "The window description \"TFORM1\" has no QLabel named \"Label5\"";
    QTest::newRow("last control")
        << without("Button_Clear")
        << "The window description \"TFORM1\" has no QPushButton named \"Button_Clear\"";
    const QByteArray otherKind =
        ReadFormDescriptionResource("TFORM1").replace("class=\"TReceivedListView\"", "class=\"QListWidget\"");
    const auto otherKindLine = otherKind.left(otherKind.indexOf("class=\"QListWidget\"")).count('\n') + 1;
    QTest::newRow("list of another kind")
        << otherKind
        << QString("The window description \"TFORM1\" cannot be read: line %1: unsupported widget class QListWidget")
               .arg(otherKindLine);
    // Only the beginning of the message is given; the test compares with startsWith, so the
    // reader's own detail after it is left open.
    QTest::newRow("not a description")
        << QByteArray("<ui version=\"4.0\"><widget") << "The window description \"TFORM1\" cannot be read";
  }
  void missingControlFailsCreateForm() {
    QFETCH(QByteArray, description);
    QFETCH(QString, message);
    // init has already made a window; it is removed so that the checks at the end can show that
    // the failed creation leaves nothing behind.
    cleanup();
    SetFormDescriptionReader([&](const QString&) { return description; });
    QString thrown;
    try {
      Application->CreateForm(Form1);
    } catch (const Exception& error) {
      thrown = QString::fromStdString(error.Message());
    }
    // Put back before the checks, because a failed check leaves the function at once and later
    // tests would then be given this description.
    SetFormDescriptionReader({});
    // If CreateForm did not throw, the text is empty and fails here too.
    QVERIFY2(thrown.startsWith(message), qPrintable(thrown));
    QCOMPARE(Form1, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
  }

 private:
  // A failed comparison in here returns from this helper only. The failure is recorded, but the
  // calling test goes on with its next line, so callers must not rely on it to stop them.
  static void VerifyConnectionShown(bool open) {
    QCOMPARE(Form1->Button_OpenCOM->isEnabled(), !open);
    QCOMPARE(Form1->Button_CloseCOM->isEnabled(), open);
    for (QComboBox* box : {Form1->Combo_COMPort, Form1->Combo_COMBaud, Form1->Combo_COMData,
                           Form1->Combo_COMParity, Form1->Combo_COMStop}) {
      QCOMPARE(box->isEnabled(), !open);
    }
    QCOMPARE(Form1->Button_Send->isEnabled(), open);
  }

  // One recorder serves all tests of the class; init passes it to each new window, and the tests
  // read in its list which dialogs were asked for.
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
