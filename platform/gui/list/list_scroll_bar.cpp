#include "platform/gui/list/list_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

ListScrollBar::Look ListScrollBar::Current() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          option.sliderPosition == option.minimum, option.sliderPosition == option.maximum};
}

// Whether the bar on screen already shows its range and value. A style whose
// bars fade in and out redraws them on every change.
bool ListScrollBar::ShowsCurrent() const {
  return painted_ == Current() && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
}

void ListScrollBar::sliderChange(SliderChange change) {
  if ((change == SliderRangeChange || change == SliderValueChange) && (changingAtOnce_ || ShowsCurrent())) return;
  QScrollBar::sliderChange(change);
}

void ListScrollBar::paintEvent(QPaintEvent* event) {
  painted_ = Current();
  QScrollBar::paintEvent(event);
}
