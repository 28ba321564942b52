// The application object's event loop: what an event handler lets escape is
// shown, and the loop goes on. Where a window goes on a screen's available area. Whether a
// display is there to show it on, and what is said when Qt cannot reach it. Which face draws
// the window's font.

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <functional>
#include <stdexcept>

#include "platform/gui/display_check.h"
#include "platform/gui/display_failure.h"
#include "platform/gui/description/form_font.h"
#include "platform/gui/description/screen_placement.h"
#include "tests/app/console_test_main.h"

// A data column stores its cells in QVariant, so the vector has to be known to Qt's meta-type
// system before addColumn and QFETCH name it. The macro specialises a Qt template, which is why it
// stands at global scope and not in the unnamed namespace below.
Q_DECLARE_METATYPE(std::vector<TriedPlatform>)

namespace {

// Turns a table cell into what getenv would give: "unset" becomes a null pointer, while an empty
// cell stays a pointer to an empty string, so rows can tell the two apart. The pointer leads into
// the array's own buffer, so the array must outlive its use; the fetched locals do.
const char* UnsetOr(const QByteArray& text) { return text == "unset" ? nullptr : text.constData(); }

// Throws from its event handler for every event of type User.
class ThrowingReceiver : public QObject {
 public:
  explicit ThrowingReceiver(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  // Counts the User events delivered, including those whose handling ended in an exception.
  int handled = 0;

 protected:
  bool event(QEvent* event) override {
    // Other events, such as deferred deletion or timers, keep QObject's handling and are not
    // counted.
    if (event->type() != QEvent::User) return QObject::event(event);
    // Counted before the throw, since nothing after the call runs once thrower_ throws.
    ++handled;
    thrower_();
    return true;
  }

 private:
  std::function<void()> thrower_;
};

}  // namespace

// QTest runs each test slot once for every row its _data partner adds. The names given to
// addColumn must match the variables in QFETCH, and the types must agree too, or the fetch fails
// at run time and not when compiling.
class TestPlatformGui : public QObject {
  Q_OBJECT

 private slots:
  void eventHandlerExceptionIsShownAndLoopGoesOn_data() {
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Exception") << std::function<void()>([] { throw Exception("Receiver failed"); })
                               << "Receiver failed";
    QTest::newRow("other standard exception")
        << std::function<void()>([] { throw std::out_of_range("index 9 out of range"); })
        << "index 9 out of range";
    // A char carries no what() text, so the expected text is empty; the test still expects an
    // error dialog for each throw.
    QTest::newRow("anything else") << std::function<void()>([] { throw 'x'; }) << "";
  }
  void missingDisplayIsToldOnlyWhereNoneIsNamed_data() {
    QTest::addColumn<QByteArray>("platform");  // each value: "unset" for a variable not set
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("missing");
    QTest::newRow("none set") << QByteArray("unset") << QByteArray("unset") << QByteArray("unset") << true;
    // A variable set to nothing counts the same as one not set.
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << true;
    QTest::newRow("X11") << QByteArray("unset") << QByteArray(":0") << QByteArray("unset") << false;
    // One named display is enough: the empty DISPLAY does not matter beside a Wayland name.
    QTest::newRow("Wayland") << QByteArray("unset") << QByteArray("") << QByteArray("wayland-0") << false;
    // A platform chosen by name may need no display, so neither display variable is asked for.
    QTest::newRow("offscreen platform") << QByteArray("offscreen") << QByteArray("unset") << QByteArray("unset")
                                        << false;
  }
  void missingDisplayIsToldOnlyWhereNoneIsNamed() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, missing);
    const std::string reason = MissingDisplay(UnsetOr(platform), UnsetOr(x11), UnsetOr(wayland));
    // An empty reason means a display is named, so this checks both directions: no message where
    // one is named, and some message where none is.
    QCOMPARE(reason.empty(), !missing);
    if (missing) QCOMPARE(reason, std::string("no display: set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run"));
  }

  // Qt's warnings while it looks for a platform: those that name one tried in vain.
  void triedPlatformIsReadFromQtsWarning_data() {
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("name");  // empty where the warning names no platform tried in vain
    QTest::addColumn<bool>("installed");
    QTest::newRow("not installed") << "Could not find the Qt platform plugin \"bogus\" in \"\"" << "bogus" << false;
    // The warning quotes two strings, the name and the search path; the name is the first. "even
    // though it was found" is what sets this warning apart from the one above, hence installed is
    // true.
    QTest::newRow("installed, its display not answering")
        << "Could not load the Qt platform plugin \"xcb\" in \"/usr/lib/qt6/plugins\" even though it was found."
        << "xcb" << true;
    // An empty name stands for no result at all; the installed cell is then only a filler, because
    // the test returns before comparing it.
    QTest::newRow("the X plugin's own warning") << "could not connect to display :238" << "" << false;
    QTest::newRow("name without its closing quote") << "Could not find the Qt platform plugin \"bog" << ""
                                                    << false;
  }
  void triedPlatformIsReadFromQtsWarning() {
    QFETCH(QString, warning);
    QFETCH(QString, name);
    QFETCH(bool, installed);
    const std::optional<TriedPlatform> tried = TriedPlatformIn(warning.toStdString());
    QCOMPARE(tried.has_value(), !name.isEmpty());
    // Nothing more to compare, and tried must not be dereferenced when it is empty.
    if (!tried) return;
    QCOMPARE(QString::fromStdString(tried->name), name);
    QCOMPARE(tried->installed, installed);
  }

  // The line for a display named but not reached: what was tried, then what to do.
  void unreachableDisplayIsTold_data() {
    QTest::addColumn<std::vector<TriedPlatform>>("tried");
    QTest::addColumn<QByteArray>("platform");  // each value: "unset" for a variable not set
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("failures");
    const TriedPlatform x11{"xcb", true};
    const TriedPlatform wayland{"wayland", true};
    QTest::newRow("X display without a server") << std::vector{x11} << QByteArray("unset") << QByteArray(":238")
                                                << QByteArray("unset") << "no X server answers at :238 (DISPLAY)";
    // DISPLAY is set but empty, so there is no name to put in an "answers at" message.
    QTest::newRow("X platform, no X display named") << std::vector{x11} << QByteArray("xcb") << QByteArray("")
                                                    << QByteArray("unset") << "no X display is named in DISPLAY";
    QTest::newRow("Wayland display without a compositor")
        << std::vector{wayland} << QByteArray("unset") << QByteArray("unset") << QByteArray("nowhere")
        << "no Wayland compositor answers at nowhere (WAYLAND_DISPLAY)";
    // The variant name "wayland-egl" is treated as Wayland too, and with WAYLAND_DISPLAY unset the
    // message falls back to the socket name wayland-0.
    QTest::newRow("Wayland's default socket") << std::vector{TriedPlatform{"wayland-egl", true}}
                                              << QByteArray("wayland-egl") << QByteArray("unset")
                                              << QByteArray("unset")
                                              << "no Wayland compositor answers at wayland-0 (WAYLAND_DISPLAY)";
    // The variable is named in brackets here because it asked for the platform; the next row,
    // where it is unset, expects the same sentence without it.
    QTest::newRow("platform named but not installed")
        << std::vector{TriedPlatform{"bogus", false}} << QByteArray("bogus") << QByteArray("unset")
        << QByteArray("unset") << "Qt has no platform plugin \"bogus\" installed (QT_QPA_PLATFORM)";
    // Two failures are joined by "; " in the order tried. The name "nowhere" is left out, because
    // a missing plugin never got as far as asking that display.
    QTest::newRow("Wayland not installed, then X without a display")
        << std::vector{TriedPlatform{"wayland", false}, x11} << QByteArray("unset") << QByteArray("unset")
        << QByteArray("nowhere") << "Qt has no platform plugin \"wayland\" installed; no X display is named in DISPLAY";
    QTest::newRow("another platform that did not start")
        << std::vector{TriedPlatform{"eglfs", true}} << QByteArray("eglfs") << QByteArray("unset")
        << QByteArray("unset") << "the platform \"eglfs\" did not start";
    // With no platform recorded there is nothing to blame, so the message does not mention :238
    // although DISPLAY names it.
    QTest::newRow("Qt's warnings silenced") << std::vector<TriedPlatform>{} << QByteArray("unset")
                                            << QByteArray(":238") << QByteArray("unset")
                                            << "Qt could start none of its platforms";
  }
  void unreachableDisplayIsTold() {
    QFETCH(std::vector<TriedPlatform>, tried);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(QString, failures);
    // Where QT_QPA_PLATFORM took part, the advice names it too.
    const QString advice = platform == "unset"
                               ? "set DISPLAY or WAYLAND_DISPLAY to a running display, or run under xvfb-run"
                               : "set DISPLAY or WAYLAND_DISPLAY to a running display and QT_QPA_PLATFORM to an "
                                 "installed platform (or unset it), or run under xvfb-run";
    const std::string line = UnreachableDisplay(tried, UnsetOr(platform), UnsetOr(x11), UnsetOr(wayland));
    // The whole line is compared, so the prefix, the separators and the advice are held fixed
    // along with the failures.
    QCOMPARE(QString::fromStdString(line), "cannot reach a display: " + failures + "; " + advice);
  }

  void eventHandlerExceptionIsShownAndLoopGoesOn() {
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, shown);
    // Set up before the events are posted, so that it is in place when the loop delivers them.
    DialogRecorder dialogs;
    ThrowingReceiver receiver(thrower);
    // postEvent only queues and takes ownership of the heap-allocated event. Both are waiting
    // before the loop runs, so the second can arrive only if the loop survives the first throw.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTRY_COMPARE(receiver.handled, 2);  // the second event is delivered after the first one threw
    // Checked before the loop below, which would pass without comparing anything if no dialog had
    // been recorded.
    QCOMPARE(dialogs.shown.size(), std::size_t{2});
    for (const ShownDialog& dialog : dialogs.shown) {
      QCOMPARE(dialog.kind, DialogKind::Error);
      QCOMPARE(dialog.text, shown);
    }
  }

  void windowIsPlacedWhollyWithinTheArea_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");
    const QRect desktop(0, 0, 1920, 1080);
    QTest::newRow("fits: stays") << desktop << QPoint(152, 102) << QPoint(152, 102);
    // The test's window is 747 by 569: 1173 + 747 = 1920 and 511 + 569 = 1080, so it touches both
    // edges and must not move.
    QTest::newRow("fits exactly at the far corner") << desktop << QPoint(1173, 511) << QPoint(1173, 511);
    // 617 - 569 = 48 is the lowest top edge that fits; x stays, as 152 + 747 = 899 is within 1097.
    QTest::newRow("past the bottom: moved up") << QRect(0, 0, 1097, 617) << QPoint(152, 102) << QPoint(152, 48);
    // 800 - 747 = 53 is the rightmost left edge that fits.
    QTest::newRow("past the right: moved left") << QRect(0, 0, 800, 1080) << QPoint(152, 102) << QPoint(53, 102);
    QTest::newRow("above a top panel: moved down") << QRect(0, 120, 1920, 960) << QPoint(152, 102)
                                                   << QPoint(152, 120);
    // Only x changes: 102 + 569 = 671 is still within the height of 768.
    QTest::newRow("left of a second screen: moved right") << QRect(1920, 0, 1024, 768) << QPoint(152, 102)
                                                          << QPoint(1920, 102);
    // Both sides are too long, so the far edges cannot be kept; the area's left and top win over
    // them.
    QTest::newRow("larger than the area: top-left corner inside") << QRect(10, 20, 640, 480) << QPoint(152, 102)
                                                                  << QPoint(10, 20);
    // A null rectangle means there is no area to fit, and must not be taken for one of size zero
    // at the origin.
    QTest::newRow("no screen: stays") << QRect() << QPoint(152, 102) << QPoint(152, 102);
  }
  void windowIsPlacedWhollyWithinTheArea() {
    QFETCH(QRect, available);
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    // The expected positions in the rows are worked out from this size; changing it means
    // recomputing them.
    QCOMPARE(PlaceWithin(available, stored, QSize(747, 569)), placed);
  }

  // The face chosen for the described "MS Sans Serif" given the faces
  // installed and those that draw well ("+vertical": only with vertical
  // hinting), whatever this machine has.
  void fontFaceIsTheFirstThatDrawsWell_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("drawWell");
    QTest::addColumn<QString>("chosen");
    const QStringList everyStandIn = kStandInFaces;
    // The described face is not in the installed list, yet it is kept: for it only drawing well
    // counts.
    QTest::newRow("the described face draws well: kept, even with stand-ins installed")
        << everyStandIn << QStringList{"MS Sans Serif", "Microsoft Sans Serif", "Tahoma"} << "MS Sans Serif";
    QTest::newRow("the described face draws only with vertical hinting (wine)")
        << QStringList{"Tahoma"} << QStringList{"MS Sans Serif+vertical", "Tahoma"} << "MS Sans Serif+vertical";
    QTest::newRow("scaled bitmap face: the first stand-in installed")
        << everyStandIn << QStringList{"Microsoft Sans Serif", "Tahoma"} << "Microsoft Sans Serif";
    // The order comes from kStandInFaces, not from the row: Tahoma wins although Segoe UI is
    // listed first here.
    QTest::newRow("stand-ins taken in their order, the missing skipped")
        << QStringList{"Segoe UI", "Tahoma"} << QStringList{"Segoe UI", "Tahoma"} << "Tahoma";
    QTest::newRow("a stand-in that does not draw well is passed over")
        << QStringList{"Arial", "Segoe UI"} << QStringList{"Segoe UI"} << "Segoe UI";
    QTest::newRow("a face that draws well but is not installed is not taken")
        << QStringList{"Segoe UI"} << QStringList{"Arial"} << "MS Sans Serif";
    // The fallback carries no "+vertical", so the hinting tried on the way must not stay on the
    // returned font.
    QTest::newRow("nothing draws well: the described face") << everyStandIn << QStringList{} << "MS Sans Serif";
  }
  void fontFaceIsTheFirstThatDrawsWell() {
    QFETCH(QStringList, installed);
    QFETCH(QStringList, drawWell);
    QFETCH(QString, chosen);
    QFont described("MS Sans Serif");
    described.setPixelSize(11);
    // Writes a font in the table's notation, so that a candidate and the final choice can be
    // compared with the same strings. The first entry of families() is preferred, with family()
    // for a font that has no list.
    const auto name = [](const QFont& font) {
      return font.families().value(0, font.family()) +
             (font.hintingPreference() == QFont::PreferVerticalHinting ? "+vertical" : "");
    };
    // Both questions are answered from the row instead of the font database, which makes the
    // outcome independent of the machine.
    const QFont font = ChooseDrawableFont(
        described, [&](const QString& family) { return installed.contains(family); },
        [&](const QFont& candidate) { return drawWell.contains(name(candidate)); });
    QCOMPARE(name(font), chosen);
    // Changing the face or hinting must not lose the size the description asked for.
    QCOMPARE(font.pixelSize(), 11);
  }

  // The ink check sees a character that draws nothing (a zero-width space is
  // no space to it, and has no ink) among ones that do, wherever it stands.
  void inkCheckFindsACharacterWithoutInk_data() {
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("everyOneDrawn");
    QTest::newRow("letters and signs") << "AWM@#%" << true;
    QTest::newRow("spaces are not asked for ink") << "A B" << true;
    // The inkless character is put first, in the middle and last in turn, so a check that skipped
    // either end would fail a row.
    QTest::newRow("first without ink") << QString(QChar(0x200B)) + "ABC" << false;
    QTest::newRow("in the middle") << "AB" + QString(QChar(0x200B)) + "CD" << false;
    QTest::newRow("last") << "ABCD" + QString(QChar(0x200B)) << false;
  }
  void inkCheckFindsACharacterWithoutInk() {
    QFETCH(QString, characters);
    QFETCH(bool, everyOneDrawn);
    // No family is set, so the application's default font draws the characters.
    QFont font;
    font.setPixelSize(11);
    // Broad glyphs, in the hinting that draws thin stems too (wine's GDI leaves
    // one-pixel stems blank: that the check finds is the window's font choice).
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QCOMPARE(DrawsEveryCharacter(font, characters), everyOneDrawn);
  }
};

// Q_OBJECT is used in a source file, so the moc output has to be included after the class; without
// it the test slots have no meta-object code.
CONSOLE_TEST_MAIN(TestPlatformGui)
#include "tst_platform_gui.moc"
