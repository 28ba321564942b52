// The message composer on the real widgets: what Send writes to the library
// (recorded by the stand-in), what it leaves in the fields, how it reports a
// field that does not convert, and the identifier's maximum length.

#include <QSignalSpy>

#include "app/Unit1.h"
#include "tests/app/console_test_main.h"
#include "tests/uart_recorder/uart_recorder.h"

namespace {

// The texts of the message fields and SendEdit.
struct Fields {
  // Shown fills this struct by position, and all members but data are QString, so a changed member
  // order would still compile and mix up the fields.
  QString id = "7FF";
  QString mode = "0";
  QString rtr = "0";
  QString dlc = "0";
  // One text for each data field: Enter reads indexes 0 to 7, so a row that replaces the list must
  // give eight texts too.
  QStringList data = {"00", "00", "00", "00", "00", "00", "00", "00"};
  QString sendEdit = "";

  // Compares every member, so a row also fails when Send changes a field the row is not about.
  bool operator==(const Fields&) const = default;
};

// Fields at their initial texts, changed by `change`.
template <class Change>
Fields Initial(Change change) {
  Fields fields;
  change(fields);
  return fields;
}
Fields Initial() {
  return {};
}

// Read from Form1 on each call, because init makes a new form for each test and pointers kept from
// an earlier one would dangle. Index n is Edit_Dn.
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

// The explicit empty list replaces the eight default "00" texts; without it the loop would append
// to them and give sixteen.
Fields Shown() {
  Fields fields{Form1->Edit_MsgID->text(), Form1->Edit_MODE->text(), Form1->Edit_RTR->text(),
                Form1->Edit_DLC->text(), {}, Form1->SendEdit->text()};
  for (QLineEdit* field : DataFields()) fields.data << field->text();
  return fields;
}

// QCOMPARE finds this through the argument's type and prints its result when two Fields differ.
// Passing all texts to one arg call keeps a "%1" inside a field from being replaced in turn.
char* toString(const Fields& f) {
  return QTest::toString(QString("id '%1' mode '%2' rtr '%3' dlc '%4' data '%5' send '%6'")
                             .arg(f.id, f.mode, f.rtr, f.dlc, f.data.join("' '"), f.sendEdit));
}

void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The port every call must name: not the default, so that a hard-coded 1 shows.
constexpr int kPort = 3;

}  // namespace

// Lets the test table store Fields and QFETCH get them back; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Fields)

class TestComposer : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row. The recorder is emptied and the
  // dialogs are installed before the form exists, so that nothing from its creation is missed.
  void init() {
    uart_recorder::Reset();
    dialogs.Install();
    Application->CreateForm(Form1);
    QVERIFY(Form1);
    // The index counts from 0, so port 3 is index 2.
    Form1->Combo_COMPort->setCurrentIndex(kPort - 1);
    Click(Form1->Button_OpenCOM);
    // A mouse click on a disabled button does nothing, so a failed open must stop the test here
    // and not show up later as a missing write.
    QVERIFY(Form1->Button_Send->isEnabled());
  }

  // Form1 is set to null so that the next init checks a new form and not a dangling pointer. The
  // dialog list belongs to the test object, which lives through all rows, so it is cleared here to
  // keep later counts right.
  void cleanup() {
    delete Form1;
    Form1 = nullptr;
    RecvThread.reset();
    dialogs.shown.clear();
  }

  // In the expected lines t and e start data frames, T and E remote frames, with a standard
  // identifier of three digits or an extended one of eight. The DLC digit follows, then two digits
  // for each data byte.
  void sendWritesTheLineAndRepairsFields_data() {
    QTest::addColumn<bool>("composed");
    QTest::addColumn<Fields>("entered");
    QTest::addColumn<QString>("written");
    QTest::addColumn<Fields>("after");

    // The line is captured by value, since the returned function outlives this call's parameter.
    const auto sent = [](QString line) {  // a composed send: SendEdit shows the line
      return [line](Fields& f) { f.sendEdit = line; };
    };
    const Fields start = Initial();

    QTest::newRow("initial fields") << true << start << "t7FF0" << Initial(sent("t7FF0"));
    QTest::newRow("empty identifier becomes 000")
        << true << Initial([](Fields& f) { f.id = ""; }) << "t0000"
        << Initial([](Fields& f) { f.id = "000"; f.sendEdit = "t0000"; });
    QTest::newRow("lower-case identifier") << true << Initial([](Fields& f) { f.id = "7ff"; }) << "t7FF0"
                                           << Initial([](Fields& f) { f.id = "7ff"; f.sendEdit = "t7FF0"; });
    // 800 is one above 7FF, the largest 11-bit identifier; only the line is capped.
    QTest::newRow("standard identifier capped, field kept")
        << true << Initial([](Fields& f) { f.id = "800"; }) << "t7FF0"
        << Initial([](Fields& f) { f.id = "800"; f.sendEdit = "t7FF0"; });
    const auto extended = [](Fields& f) { f.mode = "1"; f.id = "1FFFFFFF"; };
    QTest::newRow("extended identifier") << true << Initial(extended) << "e1FFFFFFF0"
                                         << Initial([&](Fields& f) { extended(f); f.sendEdit = "e1FFFFFFF0"; });
    // FFFFFFFF is above 1FFFFFFF, the largest 29-bit identifier.
    const auto extendedCapped = [](Fields& f) { f.mode = "2"; f.id = "FFFFFFFF"; };
    QTest::newRow("any MODE but 0 is extended; capped")
        << true << Initial(extendedCapped) << "e1FFFFFFF0"
        << Initial([&](Fields& f) { extendedCapped(f); f.sendEdit = "e1FFFFFFF0"; });
    // e, then 123 padded to 00000123, DLC 2 and the bytes 11 and 22 give e0000012321122.
    const auto twoBytes = [](Fields& f) { f.mode = "1"; f.id = "123"; f.dlc = "2"; f.data[0] = "11"; f.data[1] = "22"; };
    QTest::newRow("extended data frame") << true << Initial(twoBytes) << "e0000012321122"
                                         << Initial([&](Fields& f) { twoBytes(f); f.sendEdit = "e0000012321122"; });
    const auto extendedRemote = [](Fields& f) { f.mode = "1"; f.rtr = "1"; f.id = "123"; f.dlc = "4"; };
    QTest::newRow("extended remote frame")
        << true << Initial(extendedRemote) << "E000001234"
        << Initial([&](Fields& f) { extendedRemote(f); f.sendEdit = "E000001234"; });
    // With the DLC taken as 0 the AA is not sent, and the DLC field itself is rewritten.
    const auto dlcNine = [](Fields& f) { f.id = "123"; f.dlc = "9"; f.data[0] = "AA"; };
    QTest::newRow("DLC above 8 becomes 0") << true << Initial(dlcNine) << "t1230"
                                           << Initial([&](Fields& f) { dlcNine(f); f.dlc = "0"; f.sendEdit = "t1230"; });
    // DLC 3 reads D0 to D2 only, so ZZ, G and x raise no error and the empty fields after D2 stay
    // empty.
    const auto dlcThree = [](Fields& f) {
      f.id = "123"; f.dlc = "3"; f.data = {"11", "22", "33", "ZZ", "", "G", "", "x"};
    };
    QTest::newRow("only bytes below DLC are read")
        << true << Initial(dlcThree) << "t1233112233"
        << Initial([&](Fields& f) { dlcThree(f); f.sendEdit = "t1233112233"; });
    // The DLC of 8 is still sent, but neither ZZ nor the empty fields are checked or repaired.
    const auto remote = [](Fields& f) { f.id = "123"; f.rtr = "1"; f.dlc = "8"; f.data = {"", "ZZ", "", "", "", "", "", ""}; };
    QTest::newRow("remote frame reads no data field")
        << true << Initial(remote) << "T1238" << Initial([&](Fields& f) { remote(f); f.sendEdit = "T1238"; });
    // A space is neither empty, which would be repaired to 0, nor "0", so it counts as remote and
    // stays in the field.
    const auto blankRtr = [](Fields& f) { f.id = "123"; f.rtr = " "; f.dlc = "2"; };
    QTest::newRow("a blank RTR is a remote frame")
        << true << Initial(blankRtr) << "T1232" << Initial([&](Fields& f) { blankRtr(f); f.sendEdit = "T1232"; });
    // The line gets 0F and AB, while the fields keep F and ab as typed.
    const auto shortBytes = [](Fields& f) { f.id = "123"; f.dlc = "2"; f.data[0] = "F"; f.data[1] = "ab"; };
    QTest::newRow("one digit and lower-case bytes")
        << true << Initial(shortBytes) << "t12320FAB"
        << Initial([&](Fields& f) { shortBytes(f); f.sendEdit = "t12320FAB"; });
    const auto emptyByte = [](Fields& f) { f.id = "123"; f.dlc = "3"; f.data = {"11", "", "33", "", "", "", "", ""}; };
    QTest::newRow("empty byte below DLC becomes 00")
        << true << Initial(emptyByte) << "t1233110033"
        << Initial([&](Fields& f) { emptyByte(f); f.data[1] = "00"; f.sendEdit = "t1233110033"; });
    // The expected fields start from the initial texts, so MODE, RTR and DLC must each have become
    // "0" again.
    const auto emptyFields = [](Fields& f) { f.id = ""; f.mode = ""; f.rtr = ""; f.dlc = ""; };
    QTest::newRow("empty fields repaired")
        << true << Initial(emptyFields) << "t0000"
        << Initial([](Fields& f) { f.id = "000"; f.sendEdit = "t0000"; });

    // The DLC x would stop a composed send; here it must cause no dialog, and the empty MODE and
    // RTR stay empty.
    const auto raw = [](Fields& f) { f.sendEdit = "t12 raw text"; f.mode = ""; f.rtr = ""; f.dlc = "x"; };
    QTest::newRow("raw text sent unchanged, nothing else read")
        << false << Initial(raw) << "t12 raw text" << Initial(raw);
    const auto rawEmptyId = [](Fields& f) { f.id = ""; f.sendEdit = "e1FFFFFFF0"; };
    QTest::newRow("raw send still repairs the identifier")
        << false << Initial(rawEmptyId) << "e1FFFFFFF0" << Initial([&](Fields& f) { rawEmptyId(f); f.id = "000"; });
    // Empty text still makes exactly one write call.
    QTest::newRow("empty raw text") << false << start << "" << start;
  }
  void sendWritesTheLineAndRepairsFields() {
    QFETCH(bool, composed);
    QFETCH(Fields, entered);
    QFETCH(QString, written);
    QFETCH(Fields, after);
    Form1->CANCheckBox->setChecked(composed);
    Enter(entered);
    // Checks the setup: a QLineEdit cuts text beyond its maximum length, and the row would then
    // test another input than the one it names.
    QCOMPARE(Shown(), entered);

    Click(Form1->Button_Send);

    QVERIFY(dialogs.shown.empty());
    const auto writes = uart_recorder::CallsOf("write");
    // The size comes first because a failed QCOMPARE leaves the function, so writes[0] is not
    // touched when nothing was written.
    QCOMPARE(writes.size(), std::size_t{1});
    QCOMPARE(writes[0].port, kPort);
    QCOMPARE(QString::fromStdString(writes[0].text), written);
    // The write's one recorded argument is 1 for a composed line and 0 for raw text.
    QCOMPARE(writes[0].args, (std::vector<std::int64_t>{composed ? 1 : 0}));
    QCOMPARE(Shown(), after);
  }

  // The line is in SendEdit before the write: a failed write still leaves it
  // there, and clearing the box sends it again as raw text.
  void composedLineCanBeEditedAndSentRaw() {
    Enter(Initial([](Fields& f) { f.id = "123"; f.dlc = "1"; f.data[0] = "AB"; }));
    Click(Form1->Button_Send);
    QCOMPARE(Form1->SendEdit->text(), QString("t1231AB"));
    Form1->CANCheckBox->setChecked(false);
    Form1->SendEdit->setText("t1231CD");
    Click(Form1->Button_Send);
    // The recorder keeps calls since init, so the raw send is the second entry.
    const auto writes = uart_recorder::CallsOf("write");
    QCOMPARE(writes.size(), std::size_t{2});
    QCOMPARE(writes[1].text, std::string("t1231CD"));
    QCOMPARE(writes[1].args, std::vector<std::int64_t>{0});
  }

  // "previous" in SendEdit must survive, which shows that a stopped send puts no partial line
  // there.
  void fieldThatDoesNotConvertStopsSend_data() {
    QTest::addColumn<bool>("composed");
    QTest::addColumn<Fields>("entered");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Fields>("after");

    // MODE is left empty to show the order: the identifier is read first, so its error comes
    // before MODE is repaired.
    const auto badId = [](Fields& f) { f.id = "7FG"; f.sendEdit = "previous"; f.mode = ""; };
    QTest::newRow("identifier, composed") << true << Initial(badId)
                                          << "ID(Hex): '7FG' is not a hexadecimal number" << Initial(badId);
    QTest::newRow("identifier, raw text") << false << Initial(badId)
                                          << "ID(Hex): '7FG' is not a hexadecimal number" << Initial(badId);
    // Identifier, MODE and RTR are repaired before the DLC is read, and these repairs stay
    // although the send stops.
    const auto badDlc = [](Fields& f) { f.id = ""; f.mode = ""; f.rtr = ""; f.dlc = "a"; f.sendEdit = "previous"; };
    QTest::newRow("DLC letter, after the earlier repairs")
        << true << Initial(badDlc) << "DLC: 'a' is not a single decimal digit (0 to 9)"
        << Initial([&](Fields& f) { badDlc(f); f.id = "000"; f.mode = "0"; f.rtr = "0"; });
    // D0 becomes 00, D1 stops the send, and D2 and D3 stay empty although they are below the DLC
    // of 4.
    const auto badByte = [](Fields& f) {
      f.dlc = "4"; f.data = {"", "G1", "", "", "", "", "", ""}; f.sendEdit = "previous";
    };
    QTest::newRow("data byte, earlier bytes repaired, later ones untouched")
        << true << Initial(badByte) << "D1(H): 'G1' is not a hexadecimal number"
        << Initial([&](Fields& f) { badByte(f); f.data[0] = "00"; });
    // DLC 8 reaches D7, the last index; a minus sign is refused, not taken as a negative number.
    const auto badLastByte = [](Fields& f) { f.dlc = "8"; f.data[7] = "-1"; f.sendEdit = "previous"; };
    QTest::newRow("last data byte") << true << Initial(badLastByte) << "D7(H): '-1' is not a hexadecimal number"
                                    << Initial(badLastByte);
  }
  void fieldThatDoesNotConvertStopsSend() {
    QFETCH(bool, composed);
    QFETCH(Fields, entered);
    QFETCH(QString, error);
    QFETCH(Fields, after);
    Form1->CANCheckBox->setChecked(composed);
    Enter(entered);

    Click(Form1->Button_Send);

    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Error);
    QCOMPARE(dialogs.shown[0].text, error);
    QVERIFY(uart_recorder::CallsOf("write").empty());
    QCOMPARE(Shown(), after);

    // The window goes on: with the fields back at their initial texts Send works.
    Enter(Initial([](Fields& f) { f.sendEdit = "previous"; }));
    Click(Form1->Button_Send);
    QCOMPARE(uart_recorder::CallsOf("write").size(), std::size_t{1});
    // Still the one dialog from the first click, so the second send reported nothing.
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QVERIFY(Form1->isEnabled() && Form1->Button_Send->isEnabled());
  }

  void identifierLengthFollowsMode() {
    QLineEdit* id = Form1->Edit_MsgID;
    QCOMPARE(id->maxLength(), 3);
    id->clear();
    // Keys arrive one by one, and those after the third are dropped.
    QTest::keyClicks(id, "1ABCDEF0");
    QCOMPARE(id->text(), QString("1AB"));

    Form1->Edit_MODE->clear();  // emptied: not "0", so extended
    QCOMPARE(id->maxLength(), 8);
    QTest::keyClicks(Form1->Edit_MODE, "1");
    QCOMPARE(id->maxLength(), 8);
    id->clear();
    QTest::keyClicks(id, "1ABCDEF0123");
    QCOMPARE(id->text(), QString("1ABCDEF0"));

    // Back to a standard identifier: the eight digits stay, the line is capped.
    Form1->Edit_MODE->setText("0");
    // Setting a shorter maximum on a QLineEdit cuts its text, so the digits stay only if the
    // change handler prevents that.
    QCOMPARE(id->text(), QString("1ABCDEF0"));
    // The cursor goes to the end first, so that the 9 is tried as a ninth digit; it must be
    // refused.
    QTest::keyClick(id, Qt::Key_End);
    QTest::keyClicks(id, "9");
    QCOMPARE(id->text(), QString("1ABCDEF0"));
    Click(Form1->Button_Send);
    QCOMPARE(Form1->SendEdit->text(), QString("t7FF0"));
    QCOMPARE(id->text(), QString("1ABCDEF0"));
  }

  void sendRepairingModeRestoresStandardLength() {
    // Made before the clear so that both changes count: the clear to empty text and Send's repair
    // to "0". The repair has to fire the change signal for the maximum length to return to 3.
    QSignalSpy modeChanges(Form1->Edit_MODE, &QLineEdit::textChanged);
    Form1->Edit_MODE->clear();
    QCOMPARE(Form1->Edit_MsgID->maxLength(), 8);
    Click(Form1->Button_Send);
    QCOMPARE(Form1->Edit_MODE->text(), QString("0"));
    QCOMPARE(modeChanges.count(), 2);
    QCOMPARE(Form1->Edit_MsgID->maxLength(), 3);
    QCOMPARE(Form1->SendEdit->text(), QString("t7FF0"));
  }

 private:
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestComposer)
#include "tst_composer.moc"
