// Linked into a Qt program (the console's own main with console_app, or the
// bare Qt window) to time its start-up: once the Qt application exists it
// watches every event, and the first time a window is exposed it prints
// "shown <CLOCK_MONOTONIC nanoseconds>" and ends the event loop.
// startup_time.cpp reads the line.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "bench/monotonic_clock.h"

namespace {

class ShownPrinter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose) return false;
    const auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isExposed()) return false;
    std::printf("shown %lld\n", MonotonicNanoseconds());
    std::fflush(stdout);
    QCoreApplication::instance()->removeEventFilter(this);
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return false;
  }
};

void WatchForShownWindow() {
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new ShownPrinter(application));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForShownWindow)
