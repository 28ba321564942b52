// The whole program from main() to its exit code, through console_startup_probe, and the
// console itself where there is no display or the one named cannot be reached.

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/app/console_test_main.h"

namespace {

// This environment without any display, plus `settings` ("NAME=value"). The Wayland plugin
// looks for its compositor's socket in XDG_RUNTIME_DIR, so that is `runtime`, an empty folder.
QProcessEnvironment DisplayEnvironment(const QStringList& settings, const QTemporaryDir& runtime) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
    environment.remove(name);
  }
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  for (const QString& setting : settings) {
    environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
  }
  return environment;
}

// Runs `path` in `environment` to its end: its exit code, or -1 where it did not end within a
// minute or ended by a signal (Qt's abort among them).
int ExitCodeOf(QProcess& program, const QString& path, const QProcessEnvironment& environment) {
  program.setProcessEnvironment(environment);
  program.start(path);
  if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) return -1;
  return program.exitCode();
}

// What is said of Wayland, which depends on whether Qt's Wayland plugin is installed here.
QString WaylandFailure(const QString& withPlugin, const QString& withoutPlugin) {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return platforms.entryList({"*qwayland*"}, QDir::Files).isEmpty() ? withoutPlugin : withPlugin;
}

}  // namespace

class TestStartup : public QObject {
  Q_OBJECT

 private slots:
  void programEndsWithZero_data() {
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("output");
    QTest::newRow("control missing from the description")
        << "missing-control"
        << "error: The window description \"TFORM1\" has no QComboBox named \"Combo_COMStop\"\n";
    QTest::newRow("exception of another kind") << "foreign-exception"
                                               << "error: \n";
    QTest::newRow("close box, port closed") << "close-box"
                                            << "";
    QTest::newRow("Exit, port closed") << "exit-button"
                                       << "";
  }
  void programEndsWithZero() {
    QFETCH(QString, probe);
    QFETCH(QString, output);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CONSOLE_PROBE", probe);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QCOMPARE(ExitCodeOf(program, STARTUP_PROBE_PATH, environment), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), output);
  }

  // Qt would abort (after a misleading hint); the console says why in one line.
  void consoleWithoutADisplaySaysSoAndEndsWithOne() {
    const QTemporaryDir runtime;
    QProcess program;
    QCOMPARE(ExitCodeOf(program, CONSOLE_PATH, DisplayEnvironment({}, runtime)), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             "can-adapter-console: no display: set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run\n");
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }

  // A display named but not reached: where Qt would abort, the console says in one line what it
  // tried and what to do.
  void consoleWithAnUnreachableDisplaySaysWhatItTriedAndEndsWithOne_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("tried");  // what the line must say of it
    QTest::newRow("X display without a server") << QStringList{"DISPLAY=:238"}
                                                << "no X server answers at :238 (DISPLAY)";
    QTest::newRow("X display that is no display's name") << QStringList{"DISPLAY=garbage"}
                                                         << "no X server answers at garbage (DISPLAY)";
    QTest::newRow("Wayland display without a compositor, no X")
        << QStringList{"WAYLAND_DISPLAY=nowhere"}
        << WaylandFailure("no Wayland compositor answers at nowhere (WAYLAND_DISPLAY)",
                          "Qt has no platform plugin \"wayland\" installed");
    QTest::newRow("both named, neither answering")
        << QStringList{"DISPLAY=:238", "WAYLAND_DISPLAY=nowhere"} << "no X server answers at :238 (DISPLAY)";
    QTest::newRow("platform that does not exist") << QStringList{"QT_QPA_PLATFORM=bogus"}
                                                  << "Qt has no platform plugin \"bogus\" installed (QT_QPA_PLATFORM)";
    QTest::newRow("X platform without a display") << QStringList{"QT_QPA_PLATFORM=xcb"}
                                                  << "no X display is named in DISPLAY";
    QTest::newRow("X platform, display without a server") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:238"}
                                                           << "no X server answers at :238 (DISPLAY)";
    QTest::newRow("Wayland platform without a compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland"}
        << WaylandFailure("no Wayland compositor answers at wayland-0 (WAYLAND_DISPLAY)",
                          "Qt has no platform plugin \"wayland\" installed (QT_QPA_PLATFORM)");
  }
  void consoleWithAnUnreachableDisplaySaysWhatItTriedAndEndsWithOne() {
    QFETCH(QStringList, settings);
    QFETCH(QString, tried);
    const QTemporaryDir runtime;
    QProcess program;
    QCOMPARE(ExitCodeOf(program, CONSOLE_PATH, DisplayEnvironment(settings, runtime)), 1);
    const QStringList lines = QString::fromUtf8(program.readAllStandardError()).split('\n');
    QCOMPARE(lines.size(), 2);  // one line, ended
    QCOMPARE(lines[1], QString());
    QVERIFY2(lines[0].startsWith("can-adapter-console: cannot reach a display: "), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(tried), qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(", or run under xvfb-run"), qPrintable(lines[0]));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }

  // The controls: a platform that starts, whatever else is named, is not hindered, and Qt's
  // warnings of the platforms it passed over on the way still reach standard error.
  void consoleWithAReachablePlatformStarts_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("passedOver");  // Qt's qt.qpa.plugin lines on standard error
    QTest::newRow("offscreen") << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{};
    QTest::newRow("offscreen, an unreachable X display named too")
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:238"} << QStringList{};
    QTest::newRow("a platform that does not exist, then offscreen")
        << QStringList{"QT_QPA_PLATFORM=bogus;offscreen"}
        << QStringList{"qt.qpa.plugin: Could not find the Qt platform plugin \"bogus\" in \"\""};
  }
  void consoleWithAReachablePlatformStarts() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, passedOver);
    const QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment environment = DisplayEnvironment(settings, runtime);
    environment.insert("CONSOLE_PROBE", "exit-button");
    QCOMPARE(ExitCodeOf(program, STARTUP_PROBE_PATH, environment), 0);
    const QStringList lines = QString::fromUtf8(program.readAllStandardError()).split('\n');
    QCOMPARE(lines.filter("qt.qpa.plugin: "), passedOver);
  }
};

CONSOLE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
