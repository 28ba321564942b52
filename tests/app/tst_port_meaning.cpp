// What the console tells of a failed open and of the COM ports, on each
// platform: the texts from the facts the serial library gives.

#include <QTextBoundaryFinder>
#include <QTest>

#include "app/port_meaning.h"
#include "tests/app/console_test_main.h"
#include "tests/app/failed_open_cases.h"

Q_DECLARE_METATYPE(PortPlatform)

namespace {

QString PlatformName(PortPlatform platform) { return platform == PortPlatform::Windows ? "Windows" : "POSIX"; }

// Positions inside [start, end) where a line may break.
QList<qsizetype> BreaksInside(const QString& text, qsizetype start, qsizetype end) {
  QList<qsizetype> breaks;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  finder.setPosition(start);
  for (qsizetype at = finder.toNextBoundary(); at > 0 && at < end; at = finder.toNextBoundary()) {
    if (at > start) breaks << at;
  }
  return breaks;
}

PortMeaning Port(int port, const char* device, const char* systemName, std::uint8_t chosenBy) {
  return failed_open::Tried(port, device, systemName, 2, chosenBy);
}

}  // namespace

class TestPortMeaning : public QObject {
  Q_OBJECT

 private slots:
  void failedOpenText_data() {
    QTest::addColumn<int>("index");
    const std::vector<FailedOpenCase> cases = failed_open::Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      QTest::newRow(qPrintable(PlatformName(cases[i].platform) + ": " + cases[i].scenario)) << int(i);
    }
  }
  void failedOpenText() {
    QFETCH(int, index);
    const FailedOpenCase c = failed_open::Cases()[std::size_t(index)];
    QCOMPARE(Readable(FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform)), c.text);
  }

  // Windows has no UART_COM<n>, no /dev and no groups to join; Linux no Device Manager.
  void eachPlatformsTextsNameOnlyWhatItHas() {
    const QStringList posixOnly{"UART_COM", "/dev/", "dialout", "usermod"};
    const QStringList windowsOnly{"Device Manager", "Windows"};
    for (const FailedOpenCase& c : failed_open::Cases()) {
      const QString text = Readable(FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform));
      for (const QString& word : c.platform == PortPlatform::Windows ? posixOnly : windowsOnly) {
        QVERIFY2(!text.contains(word), qPrintable(QString("%1: %2").arg(c.scenario, text)));
      }
    }
  }

  void namesNeverBreakAcrossLines_data() {
    QTest::addColumn<PortPlatform>("platform");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("systemName");
    QTest::newRow("a kernel name") << PortPlatform::Posix << "/dev/ttyUSB0" << "";
    QTest::newRow("a by-id name") << PortPlatform::Posix << "/dev/ttyACM0"
                                  << "usb-Example_Corp_CAN-Adapter_0123-if00";
    QTest::newRow("a long path with spaces")
        << PortPlatform::Posix << "/home/operator/serial links/" + QString(300, 'd') + "/can adapter" << "";
    QTest::newRow("a friendly name") << PortPlatform::Windows << ""
                                     << "USB Serial Port (COM1), \\Device\\VCP0";
  }
  void namesNeverBreakAcrossLines() {
    QFETCH(PortPlatform, platform);
    QFETCH(QString, device);
    QFETCH(QString, systemName);
    PortMeaning tried = failed_open::Tried(1, "", "", 1, UART_CHOSEN_BY_VARIABLE);
    tried.device = device;
    tried.systemName = systemName;
    const QString text = FailedOpenText(UART_ERR_BUSY, failed_open::kCommon, tried, UART_SETTING_UNKNOWN, {}, platform);
    for (const QString& name : {device, systemName}) {
      if (name.isEmpty()) continue;
      QVERIFY2(!BreaksInside(name, 0, name.size()).isEmpty(), "the name itself would break");
      const QString unbroken = Unbroken(name);
      const qsizetype start = text.indexOf(unbroken);
      QVERIFY2(start >= 0, qPrintable(text));
      QCOMPARE(BreaksInside(text, start, start + unbroken.size()), QList<qsizetype>{});
    }
  }

  void portsMapping_data() {
    QTest::addColumn<PortPlatform>("platform");
    QTest::addColumn<QList<PortMeaning>>("ports");
    QTest::addColumn<QString>("mapping");
    QTest::newRow("POSIX") << PortPlatform::Posix
                           << QList<PortMeaning>{Port(1, "/dev/ttyUSB0", "usb-Example_CAN-if00", UART_CHOSEN_BY_SEARCH),
                                                 Port(2, "/dev/ttyS4", "", UART_CHOSEN_BY_SEARCH),
                                                 Port(3, "/tmp/link", "", UART_CHOSEN_BY_VARIABLE),
                                                 Port(4, "", "", UART_CHOSEN_BY_SEARCH)}
                           << "COM1: /dev/ttyUSB0 (usb-Example_CAN-if00)\nCOM2: /dev/ttyS4\n"
                              "COM3: /tmp/link, as UART_COM3 names it\nCOM4: no device";
    QTest::newRow("dialects") << PortPlatform::Posix
                              << QList<PortMeaning>{
                                     failed_open::SpeakingSlcan(Port(1, "/dev/ttyACM0", "", UART_CHOSEN_BY_SEARCH), 0, 0),
                                     failed_open::SpeakingSlcan(Port(2, "/dev/ttyACM1", "", UART_CHOSEN_BY_SEARCH), 0, 0,
                                                                1'000'000),
                                     failed_open::NamingNoDialect(Port(3, "/dev/ttyUSB0", "", UART_CHOSEN_BY_SEARCH), "x"),
                                     [] {
                                       PortMeaning m = failed_open::SpeakingSlcan(
                                           Port(4, "/dev/ttyUSB1", "", UART_CHOSEN_BY_SEARCH), 0, 0, 125'000);
                                       m.dialect.refusedLines = 3;
                                       m.dialect.lastAnswer = "V1013";
                                       return m;
                                     }(),
                                     [] {
                                       PortMeaning m = failed_open::SpeakingSlcan(
                                           Port(5, "/dev/ttyUSB2", "", UART_CHOSEN_BY_SEARCH), 0, 0);
                                       m.dialect.refusedLines = 1;
                                       return m;
                                     }()}
                              << "COM1: /dev/ttyACM0, slcan at 500 kbit/s\nCOM2: /dev/ttyACM1, slcan at 1 Mbit/s\n"
                                 "COM3: /dev/ttyUSB0, UART_DIALECT3 names no dialect\n"
                                 "COM4: /dev/ttyUSB1, slcan at 125 kbit/s; the adapter refused 3 lines; its last "
                                 "answer: V1013\n"
                                 "COM5: /dev/ttyUSB2, slcan at 500 kbit/s; the adapter refused 1 line";
    QTest::newRow("Windows") << PortPlatform::Windows
                             << QList<PortMeaning>{Port(1, "COM1", "Communications Port (COM1), \\Device\\Serial0",
                                                        UART_CHOSEN_BY_SYSTEM),
                                                   Port(2, "COM2", "", UART_CHOSEN_BY_SYSTEM)}
                             << "COM1: Communications Port (COM1), \\Device\\Serial0\nCOM2: not present";
  }
  void portsMapping() {
    QFETCH(PortPlatform, platform);
    QFETCH(QList<PortMeaning>, ports);
    QFETCH(QString, mapping);
    QCOMPARE(PortsMapping(ports, platform), mapping);
  }

  void presentPortsAreThoseWindowsNames() {
    const QList<PortMeaning> ports{failed_open::WindowsPort(1, "\\Device\\Serial0"), failed_open::WindowsPort(2, ""),
                                   failed_open::WindowsPort(7, "USB Serial Port (COM7), \\Device\\VCP0")};
    QCOMPARE(PresentPorts(ports), (QStringList{"COM1", "COM7"}));
  }
};

CONSOLE_TEST_MAIN(TestPortMeaning)
#include "tst_port_meaning.moc"
