#pragma once

// Keeps a slider's accessible value changes to at most one per interval
// (TrailingPacer). A list that moves its scroll bar one row for every row
// appended would otherwise send a screen reader a value change per row. The
// value changes made inside Quietly() are not sent; when the interval that
// the first of them started ends, the slider's value then is sent once.

#include <QAccessible>
#include <QObject>
#include <chrono>

#include "platform/gui/assistive/trailing_pacer.h"

class QAbstractSlider;

class PacedValueEvents : public QObject {
 public:
  PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval);

  // Runs `change` (which moves the slider) without its value events. A change
  // may move other paced sliders quietly in turn.
  template <class Change>
  void Quietly(Change&& change) {
    const Scope scope(this);
    change();
  }

 private:
  // Holds back the slider's value events while it lives. Qt takes one update
  // handler for the whole process, a plain function: the outermost scope
  // installs the filter and puts back the handler it replaced; the filter
  // finds the scopes under way from the innermost one, each linked to the one
  // it opened within.
  class Scope {
   public:
    explicit Scope(PacedValueEvents* paced);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The scope whose slider sent `event`'s value change, among those under way.
    static const Scope* Quieting(const QAccessibleEvent* event);
    // Sends `event` on as it would have gone without any scope.
    static void PassOn(QAccessibleEvent* event);

    PacedValueEvents* const paced;

   private:
    const Scope* const outer_;
    QAccessible::UpdateHandler replaced_ = nullptr;
    static const Scope* innermost_;  // UI thread only
  };
  static void Filter(QAccessibleEvent* event);
  void SendValue();

  QAbstractSlider* slider_;
  TrailingPacer pacer_;
};
