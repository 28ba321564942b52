// Open COM and Close COM hundreds of times in a row while the adapter reports
// traffic, and the window going away while rows flow: through the real serial
// library on a pseudo-terminal. Meant for the AddressSanitizer build as well.

#include <functional>

#include "tests/adapter/open_descriptors.h"
#include "tests/receive/receive_setting.h"
#include "tests/receive/received_rows.h"
#include "tests/worker/line_feeder.h"
#include "tests/worker/numbered_lines.h"

namespace {

constexpr int kWaitMs = 10000;

// Checks the rows added since the last look: numbered by their place in the
// list, each showing a line the adapter sent, every number above the one before.
class RowChecker {
 public:
  explicit RowChecker(QTableView* list) {
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [this](const QModelIndex&, int first, int last) { inserted_ += last - first + 1; });
  }

  std::uint64_t RowsAdded() const { return inserted_; }

  // Empty when all is well, else what is wrong.
  QString CheckNewRows() {
    const std::uint64_t fresh = inserted_ - checked_;
    checked_ = inserted_;
    const int rows = RowCount();
    // More new rows than the list holds: the cap emptied it meanwhile.
    const int first = fresh > std::uint64_t(rows) ? 0 : rows - int(fresh);
    for (int row = first; row < rows; ++row) {
      if (CellText(row, 0) != QString::number(row))
        return QString("row %1 shows No. %2").arg(row).arg(CellText(row, 0));
      const auto number = NumberOf(RowMessage(row));
      if (!number)
        return QString("row %1 shows no line that was sent: %2").arg(row).arg(RowTexts(row).join(','));
      if (last_ && *number <= *last_) return QString("line %1 after line %2").arg(*number).arg(*last_);
      last_ = number;
    }
    return {};
  }

 private:
  std::uint64_t inserted_ = 0;
  std::uint64_t checked_ = 0;
  std::optional<std::uint64_t> last_;
};

}  // namespace

class TestOpenCloseStress : public QObject, private ReceiveSetting {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(SetUpReceive()); }

  void cleanup() {
    TearDownReceive();
    QVERIFY(dialogs.shown.empty());
  }

  void openAndCloseComManyTimesWithTrafficFlowing() {
    constexpr int kRounds = 300;
    const int descriptorsBefore = test::OpenDescriptors();
    const std::uint64_t messagesBefore = uart_call_probe::MessageLinesRead();
    RowChecker rows(Form1->ListView1);
    LineFeeder traffic(adapter->Master());
    for (int round = 0; round < kRounds; ++round) {
      const std::uint64_t messagesAtOpen = uart_call_probe::MessageLinesRead();
      Click(Form1->Button_OpenCOM);
      QVERIFY2(COMOpen == 1, qPrintable(QString("round %1").arg(round)));
      // Every third round closes at once, maybe before the worker's first pass.
      if (round % 3 != 0) {
        QVERIFY(
            QTest::qWaitFor([&] { return uart_call_probe::MessageLinesRead() > messagesAtOpen; }, kWaitMs));
      }
      Click(Form1->Button_CloseCOM);
      QVERIFY2(COMOpen == 0 && !RecvThread, qPrintable(QString("round %1").arg(round)));
      // The worker has ended: the rows of the lines it read before the close follow (a
      // slice of them per posted call when the UI thread fell behind), exactly one row per
      // message line read.
      QTRY_COMPARE_WITH_TIMEOUT(rows.RowsAdded(), uart_call_probe::MessageLinesRead() - messagesBefore, kWaitMs);
      const QString fault = rows.CheckNewRows();
      QVERIFY2(fault.isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(fault)));
    }
    QCOMPARE(RecvCount, RowCount());
    QVERIFY(rows.RowsAdded() >= std::uint64_t(kRounds));
    QCOMPARE(test::OpenDescriptors(), descriptorsBefore);  // every open's descriptor was closed
  }

  // The window must not go away while its worker can still post rows to it.
  void windowGoesAwayWhileRowsFlow_data() {
    QTest::addColumn<std::function<void()>>("goAway");
    QTest::newRow("close box") << std::function<void()>([] { Form1->Close(); });
    QTest::newRow("Exit") << std::function<void()>([] { Click(Form1->Button_Exit); });
    QTest::newRow("destroyed") << std::function<void()>([] {
      delete Form1;
      Form1 = nullptr;
    });
  }
  void windowGoesAwayWhileRowsFlow() {
    QFETCH(std::function<void()>, goAway);
    LineFeeder traffic(adapter->Master());
    Click(Form1->Button_OpenCOM);
    QTRY_VERIFY_WITH_TIMEOUT(RowCount() >= 3, kWaitMs);
    goAway();
    QCOMPARE(COMOpen.load(), 0);
    QVERIFY(!RecvThread);
    QVERIFY(!uart_call_probe::PortOpen());
    QCoreApplication::processEvents();  // rows posted before the stop reach a window that still exists
  }
};

CONSOLE_TEST_MAIN(TestOpenCloseStress)
#include "tst_open_close_stress.moc"
