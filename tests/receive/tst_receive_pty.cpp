// The receive path end to end: the window, its worker and the real serial
// library, with the test playing the adapter on the master of a pseudo-terminal
// that COM1 points at.

#include <time.h>

#include <QElapsedTimer>

#include "adapter/uart.h"
#include "platform/sleep.h"
#include "tests/receive/receive_setting.h"
#include "tests/receive/received_rows.h"
#include "tests/worker/line_feeder.h"
#include "tests/worker/numbered_lines.h"

namespace {

// An upper limit only: the waits return as soon as their condition holds, so a passing test does
// not spend it.
constexpr int kWaitMs = 10000;

// Puts the number in front, to match the order of RowTexts().
QStringList Cells(const QString& number, const QStringList& fields) { return QStringList{number} + fields; }

QStringList Numbers() {
  QStringList numbers;
  for (int row = 0; row < RowCount(); ++row) numbers << CellText(row, 0);
  return numbers;
}

// Column 2 holds the identifier as shown: upper-case hex without leading zeros.
QStringList Identifiers() {
  QStringList identifiers;
  for (int row = 0; row < RowCount(); ++row) identifiers << CellText(row, 2);
  return identifiers;
}

// CPU time of the whole process, so a worker thread that spins shows up here even while the UI
// thread is idle.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

class TestReceivePty : public QObject, private ReceiveSetting {
  Q_OBJECT

 private slots:
  // When this check fails, Qt Test skips the test function, so no test runs without its window.
  void init() { QVERIFY(SetUpReceive()); }

  void cleanup() { TearDownReceive(); }

  // The first letter selects the kind: t and T are 11-bit data and remote frames, e and E the
  // 29-bit ones. In e01ABCDEF301A0FF the eight digits 01ABCDEF are the identifier, shown as
  // 1ABCDEF, 3 is the DLC and 01 A0 FF are the data. Remote frames keep their DLC but show blank
  // data cells.
  void everyKindOfFrameArrivesAsItsRowInOrder() {
    const QString _ = " ";
    const QList<std::pair<QString, QStringList>> frames = {
        {"t0000", {"11-Bit", "0", "N", "0", _, _, _, _, _, _, _, _}},
        {"t7FF1AB", {"11-Bit", "7FF", "N", "1", "AB", _, _, _, _, _, _, _}},
        {"t1ab20aff", {"11-Bit", "1AB", "N", "2", "0A", "FF", _, _, _, _, _, _}},
        {"t0013010203", {"11-Bit", "1", "N", "3", "01", "02", "03", _, _, _, _, _}},
        {"t05540A0B0C0D", {"11-Bit", "55", "N", "4", "0A", "0B", "0C", "0D", _, _, _, _}},
        {"t10051122334455", {"11-Bit", "100", "N", "5", "11", "22", "33", "44", "55", _, _, _}},
        {"t2006A1A2A3A4A5A6", {"11-Bit", "200", "N", "6", "A1", "A2", "A3", "A4", "A5", "A6", _, _}},
        {"t3007B1B2B3B4B5B6B7", {"11-Bit", "300", "N", "7", "B1", "B2", "B3", "B4", "B5", "B6", "B7", _}},
        {"t40081122334455667788",
         {"11-Bit", "400", "N", "8", "11", "22", "33", "44", "55", "66", "77", "88"}},
        {"T1230", {"11-Bit", "123", "Y", "0", _, _, _, _, _, _, _, _}},
        {"T7FF8", {"11-Bit", "7FF", "Y", "8", _, _, _, _, _, _, _, _}},
        {"e000000000", {"29-Bit", "0", "N", "0", _, _, _, _, _, _, _, _}},
        {"e01ABCDEF301A0FF", {"29-Bit", "1ABCDEF", "N", "3", "01", "A0", "FF", _, _, _, _, _}},
        {"e1FFFFFFF8DEADBEEF00112233",
         {"29-Bit", "1FFFFFFF", "N", "8", "DE", "AD", "BE", "EF", "00", "11", "22", "33"}},
        {"E000001234", {"29-Bit", "123", "Y", "4", _, _, _, _, _, _, _, _}},
        {"E1FFFFFFF8", {"29-Bit", "1FFFFFFF", "Y", "8", _, _, _, _, _, _, _, _}},
    };
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    // All frames go out in one piece, so the receiver has to split them at '\r' itself.
    std::string bytes;
    for (const auto& frame : frames) bytes += frame.first.toStdString() + '\r';
    adapter->Send(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), int(frames.size()), kWaitMs);
    for (int row = 0; row < RowCount(); ++row) {
      QCOMPARE(RowTexts(row), Cells(QString::number(row), frames[row].second));
    }
    QCOMPARE(RecvCount, int(frames.size()));
  }

  // Lines that arrive together, more than the window adds in one go, all
  // become rows, in order and numbered.
  void manyLinesAtOnceAllBecomeRowsInOrder() {
    // Stays below the 500 rows the list can hold; one row beyond that would empty it and the count
    // would never be reached.
    constexpr int kLines = 450;
    Click(Form1->Button_OpenCOM);
    std::string bytes;
    QStringList identifiers;
    for (int i = 0; i < kLines; ++i) {
      // The line needs three identifier digits, the list shows none of the leading zeros: 10 is
      // sent as t00A0 and expected as A, and the last, 449, is 1C1 in both.
      const QString id = QString::number(i, 16).toUpper();
      bytes += "t" + id.rightJustified(3, '0').toStdString() + "0\r";
      identifiers << id;
    }
    adapter->Send(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), kLines, kWaitMs);
    QCOMPARE(Identifiers(), identifiers);
    QCOMPARE(Numbers().last(), QString::number(kLines - 1));
    QCOMPARE(UartDroppedLines(kPort), 0u);
  }

  // After the close the list may still gain rows for lines already read, but nothing more. The
  // test first lets those rows in, then records the counts that must stay fixed.
  void closeComStopsTheRows() {
    // The probe's counter is not reset by the setup, so only its growth from here on is compared.
    const std::uint64_t messagesBefore = uart_call_probe::MessageLinesRead();
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    LineFeeder traffic(adapter->Master());
    QTRY_VERIFY_WITH_TIMEOUT(RowCount() >= 5, kWaitMs);
    Click(Form1->Button_CloseCOM);
    QCOMPARE(COMOpen.load(), 0);
    QVERIFY(!uart_call_probe::PortOpen());
    // The worker has ended: the rows of the lines it read before are posted; show them now.
    QCoreApplication::sendPostedEvents(Form1, QEvent::MetaCall);
    const int rowsAtClose = RowCount();
    const std::uint64_t pollsAtClose = uart_call_probe::Polls();
    // One row per message line read, none lost, in order.
    QCOMPARE(std::uint64_t(rowsAtClose), uart_call_probe::MessageLinesRead() - messagesBefore);
    for (int row = 0; row < rowsAtClose; ++row) {
      QCOMPARE(CellText(row, 0), QString::number(row));
      QCOMPARE(NumberOf(RowMessage(row)).value_or(~0ULL), std::uint64_t(row));
    }
    // The adapter keeps sending; nothing may reach the list or the library meanwhile.
    const std::uint64_t sentAtClose = traffic.Sent();
    // Proves that the adapter really sent more after the close; without it the unchanged counts
    // below could just mean silence.
    QTRY_VERIFY_WITH_TIMEOUT(traffic.Sent() > sentAtClose, kWaitMs);
    QTest::qWait(200);
    QCOMPARE(RowCount(), rowsAtClose);
    QCOMPARE(uart_call_probe::Polls(), pollsAtClose);
  }

  // The row number comes from RecvCount, which closing and opening leave alone, so the fourth row
  // is number 3 and the earlier rows stay.
  void openComAgainContinuesTheNumbering() {
    Click(Form1->Button_OpenCOM);
    adapter->Send("t1110\rt2220\rt3330\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 3, kWaitMs);
    Click(Form1->Button_CloseCOM);
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    QVERIFY(dialogs.shown.empty());
    adapter->Send("t4440\rt5550\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 5, kWaitMs);
    QCOMPARE(Numbers(), QStringList({"0", "1", "2", "3", "4"}));
    QCOMPARE(Identifiers(), QStringList({"111", "222", "333", "444", "555"}));
  }

  // A line that is no message, or whose fields do not convert, gives no row;
  // reception goes on.
  void corruptedLinesAreDroppedAndLaterLinesArrive() {
    Click(Form1->Button_OpenCOM);
    // Only the first and last lines are valid. Between them: a G in the identifier, a line cut
    // short, an unknown letter, a leading space, no letter at all, an X in the identifier and A as
    // the DLC. Since a valid line comes last, its row shows that reception got past the bad ones.
    adapter->Send("t1230\rt12G0\rt12\rr1230\r t1230\r4560\re0000012X0\rt123A\rt4561AB\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 2, kWaitMs);
    QCOMPARE(Identifiers(), QStringList({"123", "456"}));
    QCOMPARE(COMOpen.load(), 1);
    QVERIFY(Form1->Button_CloseCOM->isEnabled());
    adapter->Send("T7FF8\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 3, kWaitMs);
    QCOMPARE(Identifiers(), QStringList({"123", "456", "7FF"}));
    QCOMPARE(Numbers(), QStringList({"0", "1", "2"}));
  }

  // The window tells an unplug once, after the rows received before it, and
  // closes the port as Close COM does: no crash, no spin, and Open COM works
  // at once on the adapter plugged in again.
  void unpluggedAdapterIsToldOnceAndTheWindowReturnsToClosed() {
    Click(Form1->Button_OpenCOM);
    adapter->Send("t1230\rt2220\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 2, kWaitMs);
    adapter->HangUp();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown.size(), std::size_t{1}, kWaitMs);
    QCOMPARE(dialogs.shown[0].text, QString("COM1's adapter is gone"));
    QVERIFY2(dialogs.shown[0].informative.contains(
                 "\nIt went away while COM1 was open (unplugged?), so COM1 was closed; every line it sent before is "
                 "in the list."),
             qPrintable(dialogs.shown[0].informative));
    QCOMPARE(uart_call_probe::LastWaitingAnswer(), std::int32_t(-UART_ERR_DISCONNECTED));
    QCOMPARE(COMOpen.load(), 0);
    QVERIFY(!RecvThread);
    QVERIFY(Form1->Button_OpenCOM->isEnabled());
    QVERIFY(!Form1->Button_CloseCOM->isEnabled());
    QVERIFY(!Form1->Button_Send->isEnabled());
    QVERIFY(Form1->Combo_COMPort->isEnabled());
    QCOMPARE(UartClose(kPort), std::uint16_t{UART_ERR_NOT_OPEN});  // the window closed the library's port

    // Nothing polls on, and nothing more is said.
    QElapsedTimer clock;
    const std::uint64_t pollsBefore = uart_call_probe::Polls();
    const double cpuBefore = ProcessCpuSeconds();
    clock.start();
    QTest::qWait(500);
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    QCOMPARE(uart_call_probe::Polls(), pollsBefore);
    QVERIFY2(cpuSeconds < 0.5 * clock.elapsed() / 1000.0,
             qPrintable(QString("%1 s of CPU in %2 ms").arg(cpuSeconds).arg(clock.elapsed())));
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(RowCount(), 2);
    Click(Form1->Button_CloseCOM);  // disabled: nothing happens
    QCOMPARE(dialogs.shown.size(), std::size_t{1});

    adapter = std::make_unique<test::PtyPeer>(kPort, SetEnvironmentLocked);  // plugged in again
    Click(Form1->Button_OpenCOM);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(COMOpen.load(), 1);
    adapter->Send("t4560\r");
    QTRY_COMPARE_WITH_TIMEOUT(RowCount(), 3, kWaitMs);
    QCOMPARE(Identifiers(), QStringList({"123", "222", "456"}));
    QCOMPARE(Numbers(), QStringList({"0", "1", "2"}));
  }

  // Close COM pressed while the news of an unplug is on its way: the news is
  // for that opening only, and the next opening is not closed by it.
  void newsOfAnUnplugNeverClosesALaterOpening() {
    Click(Form1->Button_OpenCOM);
    adapter->HangUp();
    // Waited for without taking events: the news stays posted.
    QElapsedTimer waited;
    waited.start();
    while (uart_call_probe::LastWaitingAnswer() != -UART_ERR_DISCONNECTED && waited.elapsed() < kWaitMs) Sleep(1);
    QCOMPARE(uart_call_probe::LastWaitingAnswer(), std::int32_t(-UART_ERR_DISCONNECTED));
    Click(Form1->Button_CloseCOM);  // before the posted news is taken
    adapter = std::make_unique<test::PtyPeer>(kPort, SetEnvironmentLocked);
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 1);
    QTest::qWait(200);
    QCOMPARE(COMOpen.load(), 1);
    QVERIFY(dialogs.shown.empty());
  }
};

CONSOLE_TEST_MAIN(TestReceivePty)
#include "tst_receive_pty.moc"
