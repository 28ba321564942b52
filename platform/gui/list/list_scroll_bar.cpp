/*
 * Turns range and value changes that leave the slider's rectangle unchanged into no repaint:
 * paintEvent records the rectangle and sliderChange compares it with the one the style computes
 * now.
 */
#include "platform/gui/list/list_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

QRect ListScrollBar::SliderRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

// A style whose bars fade in and out shows the bar on every change.
bool ListScrollBar::SliderOnScreenIsCurrent() const {
  return paintedSlider_ == SliderRect() && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
}

void ListScrollBar::sliderChange(SliderChange change) {
  if ((change == SliderRangeChange || change == SliderValueChange) && (inChange_ || SliderOnScreenIsCurrent())) return;
  QScrollBar::sliderChange(change);
}

void ListScrollBar::paintEvent(QPaintEvent* event) {
  // Until this first runs, paintedSlider_ is empty and equals no rectangle.
  paintedSlider_ = SliderRect();
  QScrollBar::paintEvent(event);
}
