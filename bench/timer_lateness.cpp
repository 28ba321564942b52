/*
 * Each firing records how far past its due time it came and then sets a fresh due time, so one
 * delay is not carried into the next sample.
 */
#include "bench/timer_lateness.h"

namespace {
constexpr std::chrono::milliseconds kInterval{10};
}

TimerLateness::TimerLateness() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // no coarse rounding: what is measured is the event loop
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void TimerLateness::Start() {
  latenessMs_.clear();
  Arm();
}

// The samples stay readable until the next Start.
void TimerLateness::Stop() { timer_.stop(); }

void TimerLateness::Arm() {
  due_ = Clock::now() + kInterval;
  timer_.start(kInterval);
}

void TimerLateness::Fired() {
  latenessMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due_).count());
  Arm();
}
