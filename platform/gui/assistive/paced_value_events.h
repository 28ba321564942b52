#pragma once

// Keeps a slider's accessible value changes to at most one per interval. A
// list that moves its scroll bar one row for every row appended would
// otherwise send a screen reader a value change per row, each one answered
// with queries, which holds up the reader's answer to the operator's keys.
// The value changes made inside Quietly() are not sent; when the interval
// that the first of them started ends, the slider's value then is sent once.

#include <QObject>
#include <QTimer>
#include <chrono>

class QAbstractSlider;
class QAccessibleEvent;

class PacedValueEvents : public QObject {
 public:
  PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval);

  // Runs `change` (which moves the slider) without its value events.
  template <class Change>
  void Quietly(Change&& change) {
    const Scope scope(this);
    change();
  }

 private:
  // Holds back the slider's value events while it lives.
  class Scope {
   public:
    explicit Scope(PacedValueEvents* paced);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
  static void Filter(QAccessibleEvent* event);
  void SendValue();

  QAbstractSlider* slider_;
  QTimer timer_;
};
