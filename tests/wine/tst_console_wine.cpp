// The window on Windows with the real uart.dll, COM1 on a pseudo-terminal held
// by wine-com-peer: Open COM opens the port, Send writes the composed line,
// lines the adapter sends appear as rows, Close COM closes the port; the port
// box and a failed open tell what Windows has; the library's simulated adapter
// as COM1 lists its frames.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QHelpEvent>

#include "adapter/uart.h"
#include "tests/adapter/pty_peer.h"
#include "tests/app/failed_open_cases.h"
#include "tests/app/test_window.h"
#include "tests/wine/ports_class_device.h"

namespace {

// The device QueryDosDevice names for `name`, or empty when Windows has none.
QString DosDevice(const QString& name) {
  char target[512] = {};
  return QueryDosDeviceA(name.toLatin1().constData(), target, sizeof target) != 0 ? QString(target) : QString();
}

}  // namespace

class TestConsoleWine : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(CreateTestWindow(dialogs)); }
  void cleanup() { DestroyTestWindow(); }

  void openSendReceiveAndClose() {
    test::PtyPeer peer(1);
    Click(Form1->Button_OpenCOM);
    QVERIFY(dialogs.shown.empty());
    QCOMPARE(COMOpen.load(), 1);
    QVERIFY(Form1->Button_Send->isEnabled());

    Click(Form1->Button_Send);
    // The first line after an open comes after one CR of the library's own.
    QCOMPARE(QString::fromStdString(peer.ReceiveUntil("t7FF0\r")), QString("\rt7FF0\r"));

    peer.Send("t1232AABB\rT0008\r");
    QAbstractItemModel* rows = Form1->ListView1->model();
    QTRY_COMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(0, 2).data().toString(), QString("123"));
    QCOMPARE(rows->index(0, 5).data().toString(), QString("AA"));
    QCOMPARE(rows->index(1, 3).data().toString(), QString("Y"));

    Click(Form1->Button_CloseCOM);
    QCOMPARE(COMOpen.load(), 0);
    QVERIFY(!Form1->Button_Send->isEnabled());
  }

  // The library's simulated adapter as COM1, as a Windows user without an adapter tries the console:
  // its numbered frames (t, T, e, E in turn from 0) and the echo of Send appear as rows.
  void simulatedAdapterListsGeneratedAndEchoedFrames() {
    SetEnvironmentLocked("UART_COM1", "simulated:echo,generate,rate=20");
    Click(Form1->Button_OpenCOM);
    SetEnvironmentLocked("UART_COM1", "");
    QVERIFY(dialogs.shown.empty());
    QAbstractItemModel* rows = Form1->ListView1->model();
    QTRY_VERIFY(rows->rowCount() >= 2);
    QCOMPARE(rows->index(0, 2).data().toString(), QString("0"));
    QCOMPARE(rows->index(0, 3).data().toString(), QString("N"));
    QCOMPARE(rows->index(1, 2).data().toString(), QString("1"));
    QCOMPARE(rows->index(1, 3).data().toString(), QString("Y"));

    Click(Form1->Button_Send);  // t7FF0, echoed among the generated frames
    const auto echoed = [rows] {
      for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->index(row, 2).data().toString() == "7FF") return true;
      }
      return false;
    };
    QTRY_VERIFY(echoed());
    Click(Form1->Button_CloseCOM);
    QCOMPARE(COMOpen.load(), 0);
  }

  // What Windows says of COM8 (named, but no serial line), in Windows' terms.
  void openOfAPortWithoutDeviceShowsTheError() {
    Form1->Combo_COMPort->setCurrentIndex(7);
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 0);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].text, QString("Open COM Error, Error Code %1").arg(UART_ERR_NO_DEVICE));
    const QString dosDevice = DosDevice("COM8");
    const QString told = dosDevice.isEmpty()
                             ? "Windows has no COM8 now; it has "
                             : "COM8 is " + dosDevice +
                                   ".\nCode 2: Windows could not open COM8 as a serial port. Unplug the adapter and "
                                   "plug it in again; Device Manager shows whether its driver works.";
    QVERIFY2(dialogs.shown[0].informative.startsWith(told), qPrintable(dialogs.shown[0].informative));
  }

  // The port box lists the ports Windows has, by the names Device Manager shows, from the start.
  void portBoxListsThePortsWindowsHas() {
    test::PortsClassDevice adapter("COM1", "USB Serial Port (COM1)");
    QVERIFY(adapter.Made());
    DestroyTestWindow();
    QVERIFY(CreateTestWindow(dialogs));
    QStringList lines{"COM1: USB Serial Port (COM1), " + DosDevice("COM1")};
    QList<PortMeaning> absent;  // the ports without a device, told on one line
    for (int port = 2; port <= 9; ++port) {
      const QString dosDevice = DosDevice(QString("COM%1").arg(port));
      if (dosDevice.isEmpty()) {
        PortMeaning none;
        none.port = port;
        absent << none;
      } else {
        lines << QString("COM%1: %2").arg(port).arg(dosDevice);
      }
    }
    if (!absent.isEmpty()) lines << PortsMapping(absent, PortPlatform::Windows);
    const QString description =
        QAccessible::queryAccessibleInterface(Form1->Combo_COMPort)->text(QAccessible::Description);
    QCOMPARE(description, lines.join('\n'));
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), Form1->Combo_COMPort->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Form1->Combo_COMPort, &tip);
    QCOMPARE(Form1->Combo_COMPort->toolTip(), description);
  }

 private:
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestConsoleWine)
#include "tst_console_wine.moc"
