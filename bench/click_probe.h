#pragma once

// How soon a click is answered: from a thread of its own, a button of the
// shown window is pressed and released through the X server (events sent on
// a connection of its own to the window's native window, which Qt reads like
// any other input), and the time until the button's clicked() runs on the UI
// thread is recorded. One click at a time, one every interval. X11 only.

#include <QAbstractButton>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ClickProbe {
 public:
  // UI thread; `button` must outlive the probe.
  explicit ClickProbe(QAbstractButton* button);
  ~ClickProbe();
  ClickProbe(const ClickProbe&) = delete;
  ClickProbe& operator=(const ClickProbe&) = delete;

  // Whether clicks can be sent: the window is shown on an X server.
  bool Available() const { return connection_ != nullptr; }

  void Start(std::chrono::milliseconds interval);  // forgets earlier samples
  void Stop();

  // Milliseconds from each click sent to its answer, and clicks never answered.
  std::vector<double> AnswerMs() const;
  std::uint64_t Unanswered() const { return unanswered_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Run(std::chrono::milliseconds interval);
  void SendClick();
  void Answered();

  QAbstractButton* button_;
  QMetaObject::Connection answered_;
  struct xcb_connection_t* connection_ = nullptr;
  std::uint32_t window_ = 0;
  std::int16_t x_ = 0;  // the button's centre in the window
  std::int16_t y_ = 0;

  std::atomic<bool> stop_{false};
  std::atomic<bool> waiting_{false};         // a click was sent and not yet answered
  std::atomic<Clock::rep> sentAt_{0};
  std::atomic<std::uint64_t> unanswered_{0};
  mutable std::mutex mutex_;
  std::vector<double> answerMs_;  // guarded by mutex_
  std::thread thread_;
};
