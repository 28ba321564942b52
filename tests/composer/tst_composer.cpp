// The message composer on the real widgets: what Send writes to the library
// (recorded by the stand-in), what it leaves in the fields, how it reports a
// field that does not convert, and the identifier's maximum length.

#include <QSignalSpy>
#include <initializer_list>

#include "tests/app/test_window.h"
#include "tests/uart_recorder/uart_recorder.h"

namespace {

// The data fields D0 to D7: the given texts first, the initial "00" after them.
QStringList Data(std::initializer_list<const char*> texts = {}) {
  QStringList data;
  for (const char* text : texts) data << text;
  while (data.size() < 8) data << "00";
  return data;
}

// The texts of the message fields and SendEdit; unnamed ones at their initial texts.
struct Fields {
  QString id = "7FF";
  QString mode = "0";
  QString rtr = "0";
  QString dlc = "0";
  QStringList data = Data();
  QString sendEdit = "";

  // Compares all six members, so a check against Shown() also catches a change in a field that the
  // row doesn't mention.
  bool operator==(const Fields&) const = default;
};

// QCOMPARE finds this by argument-dependent lookup to print both sides, and frees the returned
// text. The single arg call with all six texts replaces the markers in one pass, so a "%2" typed
// in a field would not be expanded.
char* toString(const Fields& f) {
  return QTest::toString(QString("id '%1' mode '%2' rtr '%3' dlc '%4' data '%5' send '%6'")
                             .arg(f.id, f.mode, f.rtr, f.dlc, f.data.join("' '"), f.sendEdit));
}

struct SendCase {
  const char* name;
  bool composed;  // "Use CAN Message" ticked
  Fields entered;
  const char* written;  // the text passed to the write operation
  // Starts from the initial texts, not from entered: a text that Send leaves alone has to be
  // repeated here.
  Fields after;
};

// Send treats the fields in different ways. An identifier above the cap is limited on the line
// only and its field keeps the operator's text, whereas a DLC above 8 is changed to 0 in the field
// as well. For data "11", "", "33" with DLC 3 the line is t1233110033 and the second field becomes
// "00"; the empty fields from D3 on stay empty because they are not read. Raw text skips all
// fields but the identifier, and an empty raw text is still passed to the write operation.
const SendCase kSendCases[] = {
    {"initial fields", true, {}, "t7FF0", {.sendEdit = "t7FF0"}},
    {"empty identifier becomes 000", true, {.id = ""}, "t0000", {.id = "000", .sendEdit = "t0000"}},
    {"lower-case identifier", true, {.id = "7ff"}, "t7FF0", {.id = "7ff", .sendEdit = "t7FF0"}},
    {"standard identifier capped, field kept",
     true,
     {.id = "800"},
     "t7FF0",
     {.id = "800", .sendEdit = "t7FF0"}},
    {"extended identifier",
     true,
     {.id = "1FFFFFFF", .mode = "1"},
     "e1FFFFFFF0",
     {.id = "1FFFFFFF", .mode = "1", .sendEdit = "e1FFFFFFF0"}},
    {"any MODE but 0 is extended, capped",
     true,
     {.id = "FFFFFFFF", .mode = "2"},
     "e1FFFFFFF0",
     {.id = "FFFFFFFF", .mode = "2", .sendEdit = "e1FFFFFFF0"}},
    {"extended data frame",
     true,
     {.id = "123", .mode = "1", .dlc = "2", .data = Data({"11", "22"})},
     "e0000012321122",
     {.id = "123", .mode = "1", .dlc = "2", .data = Data({"11", "22"}), .sendEdit = "e0000012321122"}},
    {"extended remote frame",
     true,
     {.id = "123", .mode = "1", .rtr = "1", .dlc = "4"},
     "E000001234",
     {.id = "123", .mode = "1", .rtr = "1", .dlc = "4", .sendEdit = "E000001234"}},
    {"DLC above 8 becomes 0",
     true,
     {.id = "123", .dlc = "9", .data = Data({"AA"})},
     "t1230",
     {.id = "123", .dlc = "0", .data = Data({"AA"}), .sendEdit = "t1230"}},
    {"only bytes below DLC are read",
     true,
     {.id = "123", .dlc = "3", .data = Data({"11", "22", "33", "ZZ", "", "G", "", "x"})},
     "t1233112233",
     {.id = "123",
      .dlc = "3",
      .data = Data({"11", "22", "33", "ZZ", "", "G", "", "x"}),
      .sendEdit = "t1233112233"}},
    {"remote frame reads no data field",
     true,
     {.id = "123", .rtr = "1", .dlc = "8", .data = Data({"", "ZZ", "", "", "", "", "", ""})},
     "T1238",
     {.id = "123",
      .rtr = "1",
      .dlc = "8",
      .data = Data({"", "ZZ", "", "", "", "", "", ""}),
      .sendEdit = "T1238"}},
    {"a blank RTR is a remote frame",
     true,
     {.id = "123", .rtr = " ", .dlc = "2"},
     "T1232",
     {.id = "123", .rtr = " ", .dlc = "2", .sendEdit = "T1232"}},
    {"one-digit and lower-case bytes",
     true,
     {.id = "123", .dlc = "2", .data = Data({"F", "ab"})},
     "t12320FAB",
     {.id = "123", .dlc = "2", .data = Data({"F", "ab"}), .sendEdit = "t12320FAB"}},
    {"empty byte below DLC becomes 00",
     true,
     {.id = "123", .dlc = "3", .data = Data({"11", "", "33", "", "", "", "", ""})},
     "t1233110033",
     {.id = "123",
      .dlc = "3",
      .data = Data({"11", "00", "33", "", "", "", "", ""}),
      .sendEdit = "t1233110033"}},
    {"empty fields repaired",
     true,
     {.id = "", .mode = "", .rtr = "", .dlc = ""},
     "t0000",
     {.id = "000", .sendEdit = "t0000"}},
    {"raw text sent unchanged, nothing else read",
     false,
     {.mode = "", .rtr = "", .dlc = "x", .sendEdit = "t12 raw text"},
     "t12 raw text",
     {.mode = "", .rtr = "", .dlc = "x", .sendEdit = "t12 raw text"}},
    {"raw send still repairs the identifier",
     false,
     {.id = "", .sendEdit = "e1FFFFFFF0"},
     "e1FFFFFFF0",
     {.id = "000", .sendEdit = "e1FFFFFFF0"}},
    {"empty raw text", false, {}, "", {}},
};

// There is no expected line, because a field that fails must keep Send from writing at all.
struct FailureCase {
  const char* name;
  bool composed;
  Fields entered;
  const char* error;  // what the operator is shown
  Fields after;
};

// The rows pin down the order of conversion. A bad identifier leaves the empty MODE unrepaired, so
// it is read first; a bad DLC finds identifier, MODE and RTR already repaired. The data bytes
// follow in order: G1 in D1 leaves "00" in D0 and D2 still empty. "previous" must survive in
// SendEdit, so the line is shown there only after every field has converted.
const FailureCase kFailureCases[] = {
    {"identifier, composed",
     true,
     {.id = "7FG", .mode = "", .sendEdit = "previous"},
     "ID(Hex): '7FG' is not a hexadecimal number",
     {.id = "7FG", .mode = "", .sendEdit = "previous"}},
    {"identifier, raw text",
     false,
     {.id = "7FG", .sendEdit = "previous"},
     "ID(Hex): '7FG' is not a hexadecimal number",
     {.id = "7FG", .sendEdit = "previous"}},
    {"DLC letter, after the earlier repairs",
     true,
     {.id = "", .mode = "", .rtr = "", .dlc = "a", .sendEdit = "previous"},
     "DLC: 'a' is not a single decimal digit (0 to 9)",
     {.id = "000", .dlc = "a", .sendEdit = "previous"}},
    {"data byte: earlier bytes repaired, later ones untouched",
     true,
     {.dlc = "4", .data = Data({"", "G1", "", "", "", "", "", ""}), .sendEdit = "previous"},
     "D1(H): 'G1' is not a hexadecimal number",
     {.dlc = "4", .data = Data({"00", "G1", "", "", "", "", "", ""}), .sendEdit = "previous"}},
    {"last data byte",
     true,
     {.dlc = "8", .data = Data({"00", "00", "00", "00", "00", "00", "00", "-1"}), .sendEdit = "previous"},
     "D7(H): '-1' is not a hexadecimal number",
     {.dlc = "8", .data = Data({"00", "00", "00", "00", "00", "00", "00", "-1"}), .sendEdit = "previous"}},
};

// The position in the list is the number of the data byte. The list is built from Form1 at each
// call, since every test works on a window of its own.
QList<QLineEdit*> DataFields() {
  return {Form1->Edit_D0, Form1->Edit_D1, Form1->Edit_D2, Form1->Edit_D3,
          Form1->Edit_D4, Form1->Edit_D5, Form1->Edit_D6, Form1->Edit_D7};
}

// MODE first: its change handler sets the identifier's maximum length, which
// limits the identifier text that fits.
void Enter(const Fields& fields) {
  Form1->Edit_MODE->setText(fields.mode);
  Form1->Edit_MsgID->setText(fields.id);
  Form1->Edit_RTR->setText(fields.rtr);
  Form1->Edit_DLC->setText(fields.dlc);
  for (int i = 0; i < 8; ++i) DataFields()[i]->setText(fields.data[i]);
  Form1->SendEdit->setText(fields.sendEdit);
}

// The values must follow the member order of Fields, identifier before MODE, which differs from
// the order in Enter. All members are strings, so a swap would still compile.
Fields Shown() {
  QStringList data;
  for (const QLineEdit* field : DataFields()) data << field->text();
  return {Form1->Edit_MsgID->text(),
          Form1->Edit_MODE->text(),
          Form1->Edit_RTR->text(),
          Form1->Edit_DLC->text(),
          data,
          Form1->SendEdit->text()};
}

// The port every call must name: not the default, so that a fixed 1 shows.
constexpr int kPort = 3;

}  // namespace

class TestComposer : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and each data row. The recorder outlives the window, so it is
  // emptied first; otherwise writes of an earlier row would be counted again.
  void init() {
    uart_recorder::Reset();
    QVERIFY(CreateTestWindow(dialogs));
    // Indexes start at 0 and ports at 1, so port 3 is index 2.
    Form1->Combo_COMPort->setCurrentIndex(kPort - 1);
    Click(Form1->Button_OpenCOM);
    // The tests click Send without checking that the port opened, so this has to hold before they
    // start.
    QVERIFY(Form1->Button_Send->isEnabled());
  }

  // Qt Test calls this after a failed test too, so the next init doesn't meet a leftover window.
  void cleanup() { DestroyTestWindow(); }

  void sendWritesTheLineAndRepairsFields_data() {
    QTest::addColumn<int>("index");
    // The rows carry an index into the table, which saves registering the case structs as Qt meta
    // types.
    for (int i = 0; i < int(std::size(kSendCases)); ++i) QTest::newRow(kSendCases[i].name) << i;
  }
  void sendWritesTheLineAndRepairsFields() {
    QFETCH(int, index);
    const SendCase& c = kSendCases[index];
    Form1->CANCheckBox->setChecked(c.composed);
    Enter(c.entered);
    // Confirms that the entered texts arrived uncut. A maximum length shortens text silently, and
    // Send would then be tested with other input than the row states.
    QCOMPARE(Shown(), c.entered);

    Click(Form1->Button_Send);

    QVERIFY(dialogs.shown.empty());
    const auto writes = uart_recorder::CallsOf("write");
    // Checked before writes[0] is used: on a mismatch QCOMPARE returns from the test, so an empty
    // list is not indexed.
    QCOMPARE(writes.size(), std::size_t{1});
    QCOMPARE(writes[0].port, kPort);
    QCOMPARE(writes[0].text, std::string(c.written));
    // The call's one further argument tells a composed line (1) from raw text (0).
    QCOMPARE(writes[0].args, (std::vector<std::int64_t>{c.composed ? 1 : 0}));
    QCOMPARE(Shown(), c.after);
  }

  // The line stays in SendEdit: clearing the box sends it, edited, as raw text.
  void composedLineCanBeEditedAndSentRaw() {
    // The check box is not set here; the first Send relies on it being ticked in a new window. The
    // line is t, 123, DLC 1 and the byte AB.
    Enter({.id = "123", .dlc = "1", .data = Data({"AB"})});
    Click(Form1->Button_Send);
    QCOMPARE(Form1->SendEdit->text(), QString("t1231AB"));
    Form1->CANCheckBox->setChecked(false);
    Form1->SendEdit->setText("t1231CD");
    Click(Form1->Button_Send);
    const auto writes = uart_recorder::CallsOf("write");
    QCOMPARE(writes.size(), std::size_t{2});
    QCOMPARE(writes[1].text, std::string("t1231CD"));
    QCOMPARE(writes[1].args, std::vector<std::int64_t>{0});
  }

  void fieldThatDoesNotConvertStopsSend_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kFailureCases)); ++i) QTest::newRow(kFailureCases[i].name) << i;
  }
  void fieldThatDoesNotConvertStopsSend() {
    QFETCH(int, index);
    const FailureCase& c = kFailureCases[index];
    Form1->CANCheckBox->setChecked(c.composed);
    Enter(c.entered);

    Click(Form1->Button_Send);

    // The one dialog must be an error that names the field by its label, followed by the
    // converter's message.
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Error);
    QCOMPARE(dialogs.shown[0].text, QString(c.error));
    QVERIFY(uart_recorder::CallsOf("write").empty());
    // Repairs made before the failing field stay in place; they are not rolled back.
    QCOMPARE(Shown(), c.after);

    // The window goes on: with the fields back at their initial texts Send works.
    Enter({});
    Click(Form1->Button_Send);
    // The recorder was not reset after the failed attempt, so a count of one means that the second
    // click wrote and the first did not. In raw rows the box is still clear, and the write carries
    // the empty SendEdit.
    QCOMPARE(uart_recorder::CallsOf("write").size(), std::size_t{1});
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QVERIFY(Form1->Button_Send->isEnabled());
  }

  // One continuous sequence in which each step depends on the text and limit left by the one
  // before. The identifier is typed key by key, so that characters beyond the limit are dropped as
  // they would be for an operator.
  void identifierLengthFollowsMode() {
    QLineEdit* id = Form1->Edit_MsgID;
    QCOMPARE(id->maxLength(), 3);
    id->clear();
    QTest::keyClicks(id, "1ABCDEF0");
    QCOMPARE(id->text(), QString("1AB"));

    Form1->Edit_MODE->clear();  // not "0": extended
    QCOMPARE(id->maxLength(), 8);
    QTest::keyClicks(Form1->Edit_MODE, "1");
    QCOMPARE(id->maxLength(), 8);
    id->clear();
    QTest::keyClicks(id, "1ABCDEF0123");
    QCOMPARE(id->text(), QString("1ABCDEF0"));

    // Back to a standard identifier: the eight digits stay, nothing more can be
    // typed, and the line carries the capped identifier.
    Form1->Edit_MODE->setText("0");
    QCOMPARE(id->text(), QString("1ABCDEF0"));
    // Moves the cursor behind the last digit, so the next key tries to append.
    QTest::keyClick(id, Qt::Key_End);
    QTest::keyClicks(id, "9");
    QCOMPARE(id->text(), QString("1ABCDEF0"));
    // 1ABCDEF0 is above 7FF, so the standard line carries 7FF while the field keeps its eight
    // digits.
    Click(Form1->Button_Send);
    QCOMPARE(Form1->SendEdit->text(), QString("t7FF0"));
    QCOMPARE(id->text(), QString("1ABCDEF0"));

    // Shortening the identifier lowers the limit with it, down to three digits:
    // retyping under MODE "0" takes a standard identifier only.
    QTest::keyClick(id, Qt::Key_End);
    QTest::keyClick(id, Qt::Key_Backspace);
    // The limit follows the text: seven digits are left, so it is 7. Clearing the field would make
    // it 0, but it stops at 3, the length of a standard identifier.
    QCOMPARE(id->maxLength(), 7);
    id->clear();
    QCOMPARE(id->maxLength(), 3);
    QTest::keyClicks(id, "1ABCDEF0");
    QCOMPARE(id->text(), QString("1AB"));

    // Back to extended: eight digits again, whatever the text held.
    Form1->Edit_MODE->setText("1");
    QCOMPARE(id->maxLength(), 8);
    // The field still holds "1AB", so five of these eight keys fit before the limit of 8 is
    // reached.
    QTest::keyClicks(id, "CDEF0123");
    QCOMPARE(id->text(), QString("1ABCDEF0"));
  }

  void sendRepairingModeRestoresStandardLength() {
    // Created before the first change so that the later count includes it.
    QSignalSpy modeChanges(Form1->Edit_MODE, &QLineEdit::textChanged);
    Form1->Edit_MODE->clear();
    QCOMPARE(Form1->Edit_MsgID->maxLength(), 8);
    Click(Form1->Button_Send);
    QCOMPARE(Form1->Edit_MODE->text(), QString("0"));
    // One change is the clear above, the other the "0" that Send puts back. That second change
    // runs the same handler as typing does, which is what brings the identifier's limit from 8
    // back to 3.
    QCOMPARE(modeChanges.count(), 2);
    QCOMPARE(Form1->Edit_MsgID->maxLength(), 3);
    QCOMPARE(Form1->SendEdit->text(), QString("t7FF0"));
  }

 private:
  // One recorder serves all rows. The failure rows each expect exactly one dialog, so its list has
  // to be empty again whenever a row starts.
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestComposer)
#include "tst_composer.moc"
