// The window with the real serial library on a pseudo-terminal: Open COM and
// Close COM really open and close the device.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>

#include "adapter/uart.h"
#include "tests/app/failed_open_cases.h"
#include "tests/app/test_window.h"

namespace {

// The master side of a pseudo-terminal whose slave COM1 is pointed at.
class PseudoTerminal {
 public:
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process;
  // posix_openpt gives -1 on failure, which the next check and the destructor both allow for.
  PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    char name[128] = {};
    // The order matters: a slave can be opened only after grantpt and unlockpt. On any failure
    // slave_ stays empty, and init() turns that into a failed test.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      return;
    }
    slave_ = name;
    // The master reports a hang-up only once a slave has been opened and closed again.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) close(slave);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return slave_; }

  // Whether some program holds the slave open.
  bool SlaveOpen() const {
    // A timeout of 0 asks for the present state without waiting. POLLHUP is reported in revents
    // though it is not requested, and it is set while no program holds the slave; a failing poll
    // counts as not open.
    pollfd watch{master_, POLLIN, 0};
    return poll(&watch, 1, 0) >= 0 && (watch.revents & POLLHUP) == 0;
  }

  // Both ends of a pseudo-terminal share one set of line settings, so the master sees the speed
  // that was set through the slave.
  speed_t Speed() const {
    termios settings{};
    tcgetattr(master_, &settings);
    return cfgetospeed(&settings);
  }

 private:
  int master_;
  std::string slave_;
};

// An environment variable set for a while, then as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QByteArray& value) : name_(name), previous_(qgetenv(name)) {
    SetEnvironmentLocked(name, value.constData());
  }
  ~ScopedVariable() { SetEnvironmentLocked(name_, previous_.constData()); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  QByteArray previous_;
};

// The port box's description's first line, as a screen reader asks for it.
// The port box description's line that tells of COM1: its own, or the line of the ports without a device.
QString Com1Described() {
  const QStringList lines =
      QAccessible::queryAccessibleInterface(Form1->Combo_COMPort)->text(QAccessible::Description).split('\n');
  for (const QString& line : lines) {
    if (line.startsWith("COM1:") || line.startsWith("COM1,") || line.startsWith("COM1 to")) return line;
  }
  return {};
}

}  // namespace

class TestConsolePty : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(!terminal.SlavePath().empty());
    // The terminal outlives each test, so this also catches a device left open by the test before.
    QVERIFY(!terminal.SlaveOpen());
    SetEnvironmentLocked("UART_COM1", terminal.SlavePath().c_str());
    SetEnvironmentLocked("UART_COM2", "/nonexistent/serial-device");
    QVERIFY(CreateTestWindow(dialogs));
  }

  void cleanup() { DestroyTestWindow(); }

  void openAndCloseComOpenAndCloseTheDevice() {
    // Item 0 is 9600, not the starting 115200, so B9600 below shows that the chosen speed reached
    // the device.
    Form1->Combo_COMBaud->setCurrentIndex(0);
    Click(Form1->Button_OpenCOM);
    QVERIFY(dialogs.shown.empty());
    QCOMPARE(COMOpen.load(), 1);
    QVERIFY(terminal.SlaveOpen());
    QCOMPARE(terminal.Speed(), speed_t(B9600));
    Click(Form1->Button_CloseCOM);
    QCOMPARE(COMOpen.load(), 0);
    QVERIFY(!terminal.SlaveOpen());
    QVERIFY(Form1->Button_OpenCOM->isEnabled());
  }

  void exitClosesTheDevice() {
    Click(Form1->Button_OpenCOM);
    QVERIFY(terminal.SlaveOpen());
    Form1->show();
    Click(Form1->Button_Exit);
    QVERIFY(!terminal.SlaveOpen());
    QVERIFY(!Form1->isVisible());
  }

  void portBoxTooltipSaysWhatEachPortStandsForNow() {
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), Form1->Combo_COMPort->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Form1->Combo_COMPort, &tip);
    const QStringList lines = Form1->Combo_COMPort->toolTip().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("COM1: %1, as UART_COM1 names it").arg(QString::fromStdString(terminal.SlavePath())));
    QCOMPARE(lines[1], QString("COM2: /nonexistent/serial-device, as UART_COM2 names it, missing"));
    QCOMPARE(lines[2], QString("COM3 to COM9: no device"));  // the tests' device tree is empty
  }

  // While the port box has the focus, its description follows a plug and an
  // unplug of a USB adapter the search finds (a tree of /sys and /dev of the test's own).
  void portBoxDescriptionFollowsAPlugAndAnUnplugWhileFocused() {
    QTemporaryDir tree;
    const QString root = tree.path();
    QVERIFY(QDir(root).mkpath("sys/class/tty") && QDir(root).mkpath("sys/bus/usb-serial") &&
            QDir(root).mkpath("sys/devices/ttyUSB0") && QDir(root).mkpath("dev"));
    QVERIFY(QFile::link(root + "/sys/bus/usb-serial", root + "/sys/devices/ttyUSB0/subsystem"));
    QVERIFY(QDir(root).mkpath("sys/devices/tty/ttyUSB0"));
    QVERIFY(QFile::link(root + "/sys/devices/ttyUSB0", root + "/sys/devices/tty/ttyUSB0/device"));
    const ScopedVariable devices("UART_DEVICE_ROOT", root.toLocal8Bit());
    const ScopedVariable unset("UART_COM1", "");
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Combo_COMPort->setFocus(Qt::TabFocusReason);
    const QString noDevice("COM1, COM3 to COM9: no device");
    QCOMPARE(Com1Described(), noDevice);

    QElapsedTimer late;
    late.start();
    QVERIFY(QFile::link(root + "/sys/devices/tty/ttyUSB0", root + "/sys/class/tty/ttyUSB0"));  // plugged in
    QTRY_COMPARE(Com1Described(), "COM1: " + root + "/dev/ttyUSB0");
    qInfo("the description named the plugged device %lld ms after the plug", static_cast<long long>(late.elapsed()));
    late.restart();
    QVERIFY(QFile::remove(root + "/sys/class/tty/ttyUSB0"));  // unplugged
    QTRY_COMPARE(Com1Described(), noDevice);
    qInfo("and said no device %lld ms after the unplug", static_cast<long long>(late.elapsed()));
    QVERIFY(Form1->Combo_COMPort->toolTip().endsWith("\n" + noDevice));
  }

  void missingDeviceShowsItsCode() {
    Form1->Combo_COMPort->setCurrentIndex(1);
    Click(Form1->Button_OpenCOM);
    QCOMPARE(COMOpen.load(), 0);
    QCOMPARE(dialogs.shown.size(), std::size_t{1});
    QCOMPARE(dialogs.shown[0].text, QString("Open COM Error, Error Code %1").arg(UART_ERR_NO_DEVICE));
    QCOMPARE(dialogs.shown[0].informative,
             QString("COM2 stands for this device, as UART_COM2 names it:\n/nonexistent/serial-device\nCode 2: UART_COM2 names a "
                     "device that is missing or is no serial device. Plug that device in, or start the console with "
                     "UART_COM2 naming the adapter's device, or without it to take the devices found."));
    QVERIFY(!Form1->Button_CloseCOM->isEnabled());
  }

 private:
  PseudoTerminal terminal;
  DialogRecorder dialogs;
};

CONSOLE_TEST_MAIN(TestConsolePty)
#include "tst_console_pty.moc"
