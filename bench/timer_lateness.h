#pragma once

// How late a 10 ms timer fires on the UI thread: a single-shot precise timer,
// armed again each time it fires, so that each lateness is the time the event
// loop was busy elsewhere past the due time.

#include <QTimer>
#include <chrono>
#include <vector>

class TimerLateness {
 public:
  TimerLateness();

  void Start();  // forgets earlier samples
  void Stop();
  const std::vector<double>& LatenessMs() const { return latenessMs_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Arm();
  void Fired();

  QTimer timer_;
  Clock::time_point due_;
  std::vector<double> latenessMs_;
};
