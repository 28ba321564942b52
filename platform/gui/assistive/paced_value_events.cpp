#include "platform/gui/assistive/paced_value_events.h"

#include <QAbstractSlider>
#include <QAccessible>

namespace {

// The paced slider whose changes are being made now (UI thread only), and the
// update handler that was installed before its Scope.
PacedValueEvents* quieted = nullptr;
QAccessible::UpdateHandler previousHandler = nullptr;

}  // namespace

PacedValueEvents::PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval)
    : QObject(slider), slider_(slider) {
  timer_.setSingleShot(true);
  timer_.setInterval(interval);
  connect(&timer_, &QTimer::timeout, this, &PacedValueEvents::SendValue);
}

PacedValueEvents::Scope::Scope(PacedValueEvents* paced) {
  quieted = paced;
  previousHandler = QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
}

PacedValueEvents::Scope::~Scope() {
  QAccessible::installUpdateHandler(previousHandler);
  quieted = nullptr;
}

// The quieted slider's value changes start the interval instead of being
// sent; every other event goes on as it would have: to the handler installed
// before, or to the platform (by sending it again with that handler back).
void PacedValueEvents::Filter(QAccessibleEvent* event) {
  if (event->type() == QAccessible::ValueChanged && event->object() == quieted->slider_) {
    if (!quieted->timer_.isActive()) quieted->timer_.start();
    return;
  }
  if (previousHandler != nullptr) {
    previousHandler(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
}

void PacedValueEvents::SendValue() {
  QAccessibleValueChangeEvent event(slider_, slider_->value());
  QAccessible::updateAccessibility(&event);
}
