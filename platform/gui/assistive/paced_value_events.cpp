#include "platform/gui/assistive/paced_value_events.h"

#include <QAbstractSlider>

const PacedValueEvents::Scope* PacedValueEvents::Scope::innermost_ = nullptr;

PacedValueEvents::PacedValueEvents(QAbstractSlider* slider, std::chrono::milliseconds interval)
    : QObject(slider), slider_(slider), pacer_(this, interval, [this] { SendValue(); }) {}

PacedValueEvents::Scope::Scope(PacedValueEvents* paced) : paced(paced), outer_(innermost_) {
  if (outer_ == nullptr) replaced_ = QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
  innermost_ = this;
}

PacedValueEvents::Scope::~Scope() {
  innermost_ = outer_;
  if (outer_ == nullptr) QAccessible::installUpdateHandler(replaced_);
}

const PacedValueEvents::Scope* PacedValueEvents::Scope::Quieting(const QAccessibleEvent* event) {
  if (event->type() != QAccessible::ValueChanged) return nullptr;
  for (const Scope* scope = innermost_; scope != nullptr; scope = scope->outer_) {
    if (event->object() == scope->paced->slider_) return scope;
  }
  return nullptr;
}

// To the handler the outermost scope replaced, or to the platform (by sending
// the event again with no handler installed meanwhile).
void PacedValueEvents::Scope::PassOn(QAccessibleEvent* event) {
  const Scope* outermost = innermost_;
  while (outermost->outer_ != nullptr) outermost = outermost->outer_;
  if (outermost->replaced_ != nullptr) {
    outermost->replaced_(event);
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&PacedValueEvents::Filter);
}

// A quieted slider's value changes start its interval instead of being sent;
// every other event goes on as it would have.
void PacedValueEvents::Filter(QAccessibleEvent* event) {
  if (const Scope* scope = Scope::Quieting(event)) {
    scope->paced->pacer_.Changed();
    return;
  }
  Scope::PassOn(event);
}

void PacedValueEvents::SendValue() {
  QAccessibleValueChangeEvent event(slider_, slider_->value());
  QAccessible::updateAccessibility(&event);
}
