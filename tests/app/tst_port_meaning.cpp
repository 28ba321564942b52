// What the console tells of a failed open and of the COM ports, on each
// platform: the texts from the facts the serial library gives.

#include <QTest>
#include <algorithm>

#include "app/port_meaning.h"
#include "tests/app/console_test_main.h"
#include "tests/app/failed_open_cases.h"

// Checks the wording of FailedOpenText, DeviceGoneText, PortsMapping and PresentPorts for made-up
// ports, without opening a device. The failures come from the shared table failed_open::Cases(),
// which several tests walk: one compares whole texts, the others check a rule that must hold
// whatever the wording. The remaining tests build their own PortMeaning values with the helpers of
// failed_open and compare the result with a literal. The metatype declarations let QtTest carry
// both types in its data columns, and they must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PortPlatform)
Q_DECLARE_METATYPE(PortMeaning)

namespace {

// Used only for row names, so that the same scenario on two platforms gives two different rows.
QString PlatformName(PortPlatform platform) { return platform == PortPlatform::Windows ? "Windows" : "POSIX"; }

// Fixes the fourth argument of Tried() at 2 for all the rows of portsMapping_data(), so that a row
// gives only what its expected line depends on.
PortMeaning Port(int port, const char* device, const char* systemName, std::uint8_t chosenBy) {
  return failed_open::Tried(port, device, systemName, 2, chosenBy);
}

}  // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test: it runs
// before the slot it is named after and supplies its rows, so the two must be renamed together.
class TestPortMeaning : public QObject {
  Q_OBJECT

 private slots:
  // A row holds only the case's index, and failedOpenText() looks the case up again. This relies
  // on Cases() giving the same cases in the same order at every call.
  void failedOpenText_data() {
    QTest::addColumn<int>("index");
    const std::vector<FailedOpenCase> cases = failed_open::Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      QTest::newRow(qPrintable(PlatformName(cases[i].platform) + ": " + cases[i].scenario)) << int(i);
    }
  }
  void failedOpenText() {
    QFETCH(int, index);
    // A copy, not a reference: it stays valid even where Cases() returns a temporary vector.
    const FailedOpenCase c = failed_open::Cases()[std::size_t(index)];
    QCOMPARE(FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform), c.text);
  }

  // Windows has no UART_COM<n>, no /dev and no groups to join; Linux no Device Manager.
  void eachPlatformsTextsNameOnlyWhatItHas() {
    // Words that would betray the other platform. The search is case-sensitive, so a word counts
    // only in the spelling given here.
    const QStringList posixOnly{"UART_COM", "/dev/", "dialout", "usermod"};
    const QStringList windowsOnly{"Device Manager", "Windows"};
    for (const FailedOpenCase& c : failed_open::Cases()) {
      const QString text = FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform);
      // A Windows text is searched for the POSIX words and a POSIX text for the Windows ones.
      for (const QString& word : c.platform == PortPlatform::Windows ? posixOnly : windowsOnly) {
        QVERIFY2(!text.contains(word), qPrintable(QString("%1: %2").arg(c.scenario, text)));
      }
    }
  }

  // What is copied from a box, read by a braille display or by a tool is what it shows.
  void noTextHasInvisibleCharacters() {
    QStringList texts;
    QList<PortMeaning> ports;
    for (const FailedOpenCase& c : failed_open::Cases()) {
      texts << FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform)
            << DeviceGoneText(c.tried, c.platform);
      // The ports of the cases are gathered whatever their platform, since PortsMapping() below is
      // run on the whole list once for each platform.
      ports << c.tried;
    }
    texts << PortsMapping(ports, PortPlatform::Posix) << PortsMapping(ports, PortPlatform::Windows);
    for (const QString& text : texts) {
      const auto invisible = std::find_if(text.begin(), text.end(), [](QChar c) {
        // Format characters such as U+200B (zero width space) or U+00AD (soft hyphen) fail, and so
        // do control characters such as a tab or a carriage return. The line feed alone is let
        // through, because the texts are made of lines.
        return c.category() == QChar::Other_Format || (c.category() == QChar::Other_Control && c != '\n');
      });
      QVERIFY2(invisible == text.end(),
               qPrintable(QString("U+%1 in: %2").arg(invisible->unicode(), 4, 16, QChar('0')).arg(text)));
    }
  }

  // Each command a text gives stands on a line of its own, so that the line copied is what to type.
  void commandsStandOnLinesOfTheirOwn() {
    for (const FailedOpenCase& c : failed_open::Cases()) {
      const QStringList lines =
          FailedOpenText(c.code, c.settings, c.tried, c.refusedSetting, c.present, c.platform).split('\n');
      // contains() on a list of strings compares whole lines, so a command that is indented, or
      // followed by a full stop, is not found. A case that lists no commands passes here without a
      // check.
      for (const QString& command : c.commands) QVERIFY2(lines.contains(command), qPrintable(c.scenario));
    }
  }

  // Crosses four error codes with four kinds of device name, sixteen rows in all. The codes and
  // chosenBy travel as int and are cast back to their narrower types in the test.
  void devicePathStandsOnALineOfItsOwn_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<int>("chosenBy");
    const QString longPath = "/home/operator/serial links/" + QString(200, 'd') + "/can adapter";
    // Grows the path by one folder at a time until it has at least 4096 characters. The number
    // added is the length so far, which makes the folder names differ: 4 characters give
    // "...-bench-4", the path is then 37 long, and the next folder is "...-bench-37".
    QString pathOf4K = "/run";
    while (pathOf4K.size() < 4096) pathOf4K += "/serial-links-of-the-test-bench-" + QString::number(pathOf4K.size());
    const struct {
      const char* name;
      std::uint16_t code;
    } codes[] = {{"busy", UART_ERR_BUSY}, {"missing", UART_ERR_NO_DEVICE}, {"no access", UART_ERR_PERMISSION},
                 {"closing", UART_ERR_CLOSING}};
    for (const auto& code : codes) {
      // Gives a QByteArray such as "busy, a kernel name". The constData() taken from it is valid
      // until the end of the statement, which is long enough because newRow() copies the name.
      const auto row = [&](const char* kind) { return QString("%1, %2").arg(code.name, kind).toUtf8(); };
      QTest::newRow(row("a kernel name").constData()) << int(code.code) << "/dev/ttyUSB0" << "" << int(UART_CHOSEN_BY_SEARCH);
      QTest::newRow(row("a by-id name").constData()) << int(code.code) << "/dev/ttyACM0" << "usb-Example_Corp_CAN-Adapter_0123-if00"
                                         << int(UART_CHOSEN_BY_SEARCH);
      QTest::newRow(row("a long path with spaces").constData()) << int(code.code) << longPath << "" << int(UART_CHOSEN_BY_VARIABLE);
      QTest::newRow(row("a path of 4 KB").constData()) << int(code.code) << pathOf4K << "" << int(UART_CHOSEN_BY_VARIABLE);
    }
  }
  void devicePathStandsOnALineOfItsOwn() {
    QFETCH(int, code);
    QFETCH(QString, device);
    QFETCH(QString, systemName);
    QFETCH(int, chosenBy);
    // The port is made with empty names, and the row's device and systemName are put in
    // afterwards. The group is set for all rows, also for the codes that have nothing to do with
    // access.
    PortMeaning tried = failed_open::WithGroup(failed_open::Tried(1, "", "", 1, std::uint8_t(chosenBy)), "dialout", true);
    tried.device = device;
    tried.systemName = systemName;
    const QString text =
        FailedOpenText(std::uint16_t(code), failed_open::kCommon, tried, UART_SETTING_UNKNOWN, {}, PortPlatform::Posix);
    // The device must equal one whole line. A path that is shortened, wrapped, quoted or followed
    // by punctuation fails, also at 4 KB or with spaces in it.
    QVERIFY2(text.split('\n').contains(device), qPrintable(text));
    QVERIFY2(DeviceGoneText(tried, PortPlatform::Posix).split('\n').contains(device), qPrintable(text));
  }

  void deviceGoneText_data() {
    QTest::addColumn<PortPlatform>("platform");
    QTest::addColumn<PortMeaning>("opened");
    QTest::addColumn<QString>("text");
    // The ending shared by the two COM1 rows, which is the same on both platforms. The COM3 row
    // writes it out, since the port number occurs inside it.
    const QString gone1 =
        "It went away while COM1 was open (unplugged?), so COM1 was closed; every line it sent before is in the "
        "list. Plug the adapter in and press Open COM.";
    QTest::newRow("POSIX: found by the search")
        << PortPlatform::Posix << failed_open::Tried(1, "/dev/ttyUSB0", "usb-Example_CAN-if00-port0")
        << "COM1 stands for this device (usb-Example_CAN-if00-port0 in /dev/serial/by-id):\n/dev/ttyUSB0\n" + gone1;
    // With a port chosen by variable the first line names UART_COM3 where the row above has the
    // by-id name.
    QTest::newRow("POSIX: named by UART_COM3")
        << PortPlatform::Posix << failed_open::Tried(3, "/dev/pts/7", "", 0, UART_CHOSEN_BY_VARIABLE)
        << "COM3 stands for this device, as UART_COM3 names it:\n/dev/pts/7\nIt went away while COM3 was open "
           "(unplugged?), so COM3 was closed; every line it sent before is in the list. Plug the adapter in and "
           "press Open COM.";
    // On Windows the system's name stands inside the sentence, and no line is set apart for a
    // device path.
    QTest::newRow("Windows") << PortPlatform::Windows
                             << failed_open::WindowsPort(1, "USB Serial Port (COM1), \\Device\\VCP0")
                             << "COM1 is USB Serial Port (COM1), \\Device\\VCP0.\n" + gone1;
  }
  void deviceGoneText() {
    QFETCH(PortPlatform, platform);
    QFETCH(PortMeaning, opened);
    QFETCH(QString, text);
    QCOMPARE(DeviceGoneText(opened, platform), text);
  }

  // Expected lines follow the order of the ports, except that those without a device are gathered
  // in one last line. In the second row COM3, COM4 and COM5 become "COM3 to COM5", while COM8 and
  // COM9 are only two and stay listed singly. COM7 is not among the ports given and so is not
  // mentioned.
  void portsMapping_data() {
    QTest::addColumn<PortPlatform>("platform");
    QTest::addColumn<QList<PortMeaning>>("ports");
    QTest::addColumn<QString>("mapping");
    QTest::newRow("POSIX") << PortPlatform::Posix
                           << QList<PortMeaning>{Port(1, "/dev/ttyUSB0", "usb-Example_CAN-if00", UART_CHOSEN_BY_SEARCH),
                                                 Port(2, "/dev/ttyS4", "", UART_CHOSEN_BY_SEARCH),
                                                 Port(3, "/tmp/link", "", UART_CHOSEN_BY_VARIABLE),
                                                 Port(4, "", "", UART_CHOSEN_BY_SEARCH),
                                                 [] {
                                                   // A port with a device that is not present keeps its
                                                   // own line, marked "missing". It must not join COM4
                                                   // under "no device", so COM5 comes before COM4 in
                                                   // the expected text.
                                                   PortMeaning m = Port(5, "/dev/serial/by-id/usb-Example-if00", "",
                                                                        UART_CHOSEN_BY_VARIABLE);
                                                   m.present = false;
                                                   return m;
                                                 }()}
                           << "COM1: /dev/ttyUSB0 (usb-Example_CAN-if00)\nCOM2: /dev/ttyS4\n"
                              "COM3: /tmp/link, as UART_COM3 names it\n"
                              "COM5: /dev/serial/by-id/usb-Example-if00, as UART_COM5 names it, missing\n"
                              "COM4: no device";
    // The ports without a device on one line, runs of three or more by their ends.
    QTest::newRow("ports without a device") << PortPlatform::Posix
                                            << QList<PortMeaning>{Port(1, "", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(2, "/dev/ttyACM0", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(3, "", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(4, "", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(5, "", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(6, "/dev/ttyUSB0", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(8, "", "", UART_CHOSEN_BY_SEARCH),
                                                                  Port(9, "", "", UART_CHOSEN_BY_SEARCH)}
                                            << "COM2: /dev/ttyACM0\nCOM6: /dev/ttyUSB0\nCOM1, COM3 to COM5, COM8, COM9: no device";
    QTest::newRow("no device at all") << PortPlatform::Posix
                                      << [] {
                                           QList<PortMeaning> ports;
                                           // One unbroken run and no port with a device: the text
                                           // is the last line alone, with no empty line before it.
                                           for (int port = 1; port <= 9; ++port) {
                                             ports << Port(port, "", "", UART_CHOSEN_BY_SEARCH);
                                           }
                                           return ports;
                                         }()
                                      << "COM1 to COM9: no device";
    QTest::newRow("dialects") << PortPlatform::Posix
                              << QList<PortMeaning>{
                                     failed_open::SpeakingSlcan(Port(1, "/dev/ttyACM0", "", UART_CHOSEN_BY_SEARCH), 0, 0),
                                     failed_open::SpeakingSlcan(Port(2, "/dev/ttyACM1", "", UART_CHOSEN_BY_SEARCH), 0, 0,
                                                                failed_open::k1M),
                                     failed_open::NamingNoDialect(Port(3, "/dev/ttyUSB0", "", UART_CHOSEN_BY_SEARCH), "x"),
                                     [] {
                                       // Refused lines and a last answer together: both clauses
                                       // follow the bit rate, with "lines" in the plural for 3.
                                       PortMeaning m = failed_open::SpeakingSlcan(
                                           Port(4, "/dev/ttyUSB1", "", UART_CHOSEN_BY_SEARCH), 0, 0, failed_open::k125k);
                                       m.dialect.refusedLines = 3;
                                       m.dialect.lastAnswer = "V1013";
                                       return m;
                                     }(),
                                     [] {
                                       // One refused line and no answer set here: "line" is
                                       // singular, and the clause about the last answer is left
                                       // out.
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
    // Here the system's name decides: COM2 has a device but an empty systemName, and is "not
    // present". The device "COM1" is not repeated after the port's own name.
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
    // Compares the whole text, so the order of the lines counts, and a line feed after the last
    // one would fail.
    QCOMPARE(PortsMapping(ports, platform), mapping);
  }

  void presentPortsAreThoseWindowsNames() {
    const QList<PortMeaning> ports{failed_open::WindowsPort(1, "\\Device\\Serial0"), failed_open::WindowsPort(2, ""),
                                   failed_open::WindowsPort(7, "USB Serial Port (COM7), \\Device\\VCP0")};
    // The port with the empty name, COM2, must be left out and the order kept. The parentheses
    // around the list are needed: without them the macro would take the comma between the braces
    // as one between its arguments.
    QCOMPARE(PresentPorts(ports), (QStringList{"COM1", "COM7"}));
  }
};

CONSOLE_TEST_MAIN(TestPortMeaning)
#include "tst_port_meaning.moc"
