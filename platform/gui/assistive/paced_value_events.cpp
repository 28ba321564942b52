#include "platform/gui/assistive/paced_value_events.h"

#include <QAbstractSlider>
#include <algorithm>
#include <vector>

namespace {

// The paced sliders and the handler the filter replaced (UI thread only).
std::vector<PacedValueEvents*>& Paced() {
  static std::vector<PacedValueEvents*> paced;
  return paced;
}
QAccessible::UpdateHandler replaced = nullptr;
bool filterInstalled = false;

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
  if (!filterInstalled) {
    replaced = QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
    filterInstalled = true;
  }
  Paced().push_back(this);
}

PacedValueEvents::~PacedValueEvents() { std::erase(Paced(), this); }

void PacedValueEvents::Filter(QAccessibleEvent* event) {
  for (PacedValueEvents* paced : Paced()) {
    if (paced->Holds(event)) return;
  }
  PassOn(event);
}

void PacedValueEvents::PassOn(QAccessibleEvent* event) {
  if (replaced != nullptr) {
    replaced(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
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
    PassOn(&event);
  }
  if (valueMoved_ && slider_->value() != toldValue_) {
    toldValue_ = slider_->value();
    QAccessibleValueChangeEvent event(slider_, toldValue_);
    PassOn(&event);
  }
  valueMoved_ = false;
}
