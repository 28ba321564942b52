#include "platform/gui/assistive/trailing_pacer.h"

#include <utility>

TrailingPacer::TrailingPacer(QObject* parent, std::chrono::milliseconds interval, std::function<void()> tell)
    : QObject(parent), tell_(std::move(tell)) {
  timer_.setSingleShot(true);
  // Precise: Qt's default coarse timer may end an interval up to 5% early,
  // and two tells would then come closer than the interval.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, [this] { tell_(); });
}

void TrailingPacer::Changed() {
  if (!timer_.isActive()) timer_.start();
}
