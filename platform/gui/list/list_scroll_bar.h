#pragma once

// A scroll bar that repaints for a change of range or value only when its
// slider moves on screen: in a list of hundreds of rows a row moves the slider
// by a fraction of a pixel, and Qt's bar repaints on every change. Everything
// else that changes its look (size, state, hover, palette, style) repaints it
// as usual; so do styles whose bars fade in and out.

#include <QRect>
#include <QScopeGuard>
#include <QScrollBar>
#include <optional>

class ListScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

  // Makes the changes of range and value that `change` makes, then repaints
  // the bar once if its slider moved (the states in between are not drawn).
  template <class Change>
  void ChangeThenRepaintIfMoved(Change&& change) {
    {
      inChange_ = true;
      const auto done = qScopeGuard([this] { inChange_ = false; });
      change();
    }
    if (!SliderOnScreenIsCurrent()) update();
  }

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect SliderRect() const;
  // Whether the bar last painted shows the slider where its range and value put it now.
  bool SliderOnScreenIsCurrent() const;

  std::optional<QRect> paintedSlider_;
  bool inChange_ = false;
};
