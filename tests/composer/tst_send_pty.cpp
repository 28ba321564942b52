// End to end: Send through the real serial library to a simulated adapter's
// pseudo-terminal; the adapter side receives exactly the line and its CR.

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <string>

#include "simulator/pseudo_terminal.h"
#include "tests/app/test_window.h"

namespace {

// Reads from the adapter side until `count` bytes came or `timeoutMs` passed,
// then briefly for anything more, so that extra bytes show too.
std::string ReadBytes(int master, std::size_t count, int timeoutMs = 10000) {
  std::string received;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const bool complete = received.size() >= count;
    const int wait = complete ? 50 : static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed()));
    pollfd watch{master, POLLIN, 0};
    if (poll(&watch, 1, wait) <= 0) return received;
    char buffer[256];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

class TestSendPty : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SetEnvironmentLocked("UART_COM1", adapter.SlavePath().c_str());
    QVERIFY(CreateTestWindow(dialogs));
    Click(Form1->Button_OpenCOM);
    QVERIFY2(dialogs.shown.empty(), dialogs.shown.empty() ? "" : qPrintable(dialogs.shown[0].text));
    QCOMPARE(COMOpen.load(), 1);
  }

  void cleanup() {
    Click(Form1->Button_CloseCOM);
    DestroyTestWindow();
  }

  void composedLineArrivesWithCarriageReturn() {
    Form1->Edit_MsgID->setText("123");
    Form1->Edit_DLC->setText("2");
    Form1->Edit_D0->setText("11");
    Form1->Edit_D1->setText("22");
    Click(Form1->Button_Send);
    QCOMPARE(ReadBytes(adapter.Master(), 11), std::string("\rt12321122\r"));  // the open's CR first
    QCOMPARE(Form1->SendEdit->text(), QString("t12321122"));
  }

  void rawTextArrivesUnchanged() {
    Form1->CANCheckBox->setChecked(false);
    Form1->SendEdit->setText("E1FFFFFFF8 raw");
    Click(Form1->Button_Send);
    QCOMPARE(ReadBytes(adapter.Master(), 16), std::string("\rE1FFFFFFF8 raw\r"));
  }

 private:
  simulator::PseudoTerminal adapter;
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestSendPty)
#include "tst_send_pty.moc"
