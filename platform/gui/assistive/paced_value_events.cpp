#include "platform/gui/assistive/paced_value_events.h"

#include <QAbstractSlider>

#include "platform/gui/assistive/accessibility_filters.h"

namespace {

bool IsShowOrHide(const QAccessibleEvent* event) {
  return event->type() == QAccessible::ObjectShow || event->type() == QAccessible::ObjectHide;
}

}  // namespace

PacedValueEvents::PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval)
    : QObject(slider),
      slider_(slider),
      toldShown_(slider->isVisible()),
      toldValue_(slider->value()),
      pacer_(this, interval, [this] { Tell(); }) {
  AddAccessibilityFilter(this, [this](QAccessibleEvent* event) { return Holds(event); });
}

bool PacedValueEvents::Holds(const QAccessibleEvent* event) {
  QObject* object = event->object();
  if (object == slider_ && event->type() == QAccessible::ValueChanged) {
    valueMoved_ = true;
  } else if (IsShowOrHide(event) && (object == slider_ || (object != nullptr && object == slider_->parent()))) {
    shownObject_ = object;
  } else {
    return false;
  }
  pacer_.Changed();
  return true;
}

void PacedValueEvents::Tell() {
  const bool shown = slider_->isVisible();
  if (shown != toldShown_ && shownObject_ != nullptr) {
    toldShown_ = shown;
    QAccessibleEvent event(shownObject_, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    SendPastAccessibilityFilters(&event);
  }
  if (valueMoved_ && slider_->value() != toldValue_) {
    toldValue_ = slider_->value();
    QAccessibleValueChangeEvent event(slider_, toldValue_);
    SendPastAccessibilityFilters(&event);
  }
  valueMoved_ = false;
}
