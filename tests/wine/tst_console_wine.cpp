// The window on Windows with the real uart.dll, COM1 on a pseudo-terminal held
// by wine-com-peer: Open COM opens the port, Send writes the composed line,
// lines the adapter sends appear as rows, Close COM closes the port.

#include <QAbstractItemModel>
#include <QAbstractItemView>

#include "tests/adapter/pty_peer.h"
#include "tests/app/test_window.h"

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

  void openOfAPortWithoutDeviceShowsTheError() {
    Form1->Combo_COMPort->setCurrentIndex(7);  // COM8: named, but no serial line
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 0);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QVERIFY2(dialogs.shown[0].text.startsWith("Open COM Error, Error Code "), qPrintable(dialogs.shown[0].text));
  }

 private:
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestConsoleWine)
#include "tst_console_wine.moc"
