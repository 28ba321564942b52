#pragma once

// Tells assistive technology of a value that may change many times a second
// (the rows of a busy list, its scroll bar) at most once per interval: the
// first change starts the interval, and when it ends the value as it is then
// is told, once. A screen reader told of every change would answer each with
// queries and fall behind the operator's keys.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TrailingPacer : public QObject {
 public:
  // `tell` tells the value as it is when called.
  TrailingPacer(QObject* parent, std::chrono::milliseconds interval, std::function<void()> tell);

  // The value changed.
  void Changed();

 private:
  std::function<void()> tell_;
  QTimer timer_;
};
