#pragma once

// Keeps what a screen reader hears of a slider (a list's scroll bar) to at
// most one telling per interval (TrailingPacer): its value changes and its
// showing and hiding, also that of the widget holding it (a scroll area's bar
// container), from whatever path they come. A list that moves its scroll bar
// one row for every row appended, and empties itself at a cap (the bar hides,
// then shows again a few rows later), would otherwise send a value change per
// row and a hide and a show per emptying. When the interval that the first
// held event started ends, the slider's state then is told once: shown or
// hidden, and its value, each where it differs from what was last told.
//
// The holding is one of the process's accessibility filters
// (accessibility_filters.h); what is told at the interval's end goes past them.

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <chrono>

#include "platform/gui/assistive/trailing_pacer.h"

class QAbstractSlider;

class PacedValueEvents : public QObject {
 public:
  PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval);

 private:
  // Whether `event` is one of this slider's that waits for the interval's end.
  bool Holds(const QAccessibleEvent* event);
  void Tell();

  QAbstractSlider* slider_;
  // The object whose showing or hiding was held last (the slider or its holder).
  QPointer<QObject> shownObject_;
  bool toldShown_;
  int toldValue_;
  bool valueMoved_ = false;
  TrailingPacer pacer_;
};
