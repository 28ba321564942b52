// The whole program from main() to its exit code, through console_startup_probe, and the
// console itself where there is no display.

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/app/console_test_main.h"

// Both tests start a real executable as a child process and judge it from outside, by exit status,
// exit code and output. The build supplies the two paths, STARTUP_PROBE_PATH and CONSOLE_PATH.
class TestStartup : public QObject {
  Q_OBJECT

 private slots:
  void programEndsWithZero_data() {
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("output");
    QTest::newRow("control missing from the description")
        << "missing-control"
        << "error: The window description \"TFORM1\" has no QComboBox named \"Combo_COMStop\"\n";
    // The output is compared whole, so an empty expected text means that the program must print
    // nothing on standard output.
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
    // The child inherits the full environment and gets two variables on top: one selects the
    // probe, the other a platform plugin that needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CONSOLE_PROBE", probe);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(STARTUP_PROBE_PATH);
    // This is false after 60 seconds, and also when the program could not be started.
    QVERIFY(program.waitForFinished(60000));
    // An exit code means something only after a normal exit, so the status comes first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), output);
  }

  // Qt would abort (after a misleading hint); the console says why in one line.
  void consoleWithoutADisplaySaysSoAndEndsWithOne() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let the console start without a
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(CONSOLE_PATH);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             "can-adapter-console: no display: set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run\n");
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }
};

CONSOLE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
