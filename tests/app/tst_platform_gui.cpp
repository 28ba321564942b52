// The application object's event loop: what an event handler lets escape is
// shown, and the loop goes on.

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <stdexcept>

#include "tests/app/console_test_main.h"

namespace {

// Throws from its event handler for every event of type User.
class ThrowingReceiver : public QObject {
 public:
  explicit ThrowingReceiver(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  int handled = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++handled;
    thrower_();
    return true;
  }

 private:
  std::function<void()> thrower_;
};

}  // namespace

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
    QTest::newRow("anything else") << std::function<void()>([] { throw 'x'; }) << "";
  }
  void eventHandlerExceptionIsShownAndLoopGoesOn() {
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, shown);
    DialogRecorder dialogs;
    ThrowingReceiver receiver(thrower);
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTRY_COMPARE(receiver.handled, 2);  // the second event is delivered after the first one threw
    QCOMPARE(dialogs.shown.size(), std::size_t{2});
    for (const ShownDialog& dialog : dialogs.shown) {
      QCOMPARE(dialog.kind, DialogKind::Error);
      QCOMPARE(dialog.text, shown);
    }
  }
};

CONSOLE_TEST_MAIN(TestPlatformGui)
#include "tst_platform_gui.moc"
