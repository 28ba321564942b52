#pragma once

// A scroll bar that repaints for a change of range or value only when what it
// shows changes: in a list of hundreds of rows a row moves the slider by a
// fraction of a pixel, and Qt's bar repaints on every change. Everything else
// that changes its look (size, state, hover, palette, style) repaints it as
// usual; so do styles whose bars fade in and out.

#include <QRect>
#include <QScopeGuard>
#include <QScrollBar>
#include <optional>

class ListScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

  // Makes the changes of range and value that `change` makes, then repaints
  // the bar once if it looks different from what it showed before (the
  // states in between are not looked at).
  template <class Change>
  void ChangeAtOnce(Change&& change) {
    {
      changingAtOnce_ = true;
      const auto done = qScopeGuard([this] { changingAtOnce_ = false; });
      change();
    }
    if (!ShowsCurrent()) update();
  }

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a range or a value decides of the bar's look.
  struct Look {
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };
  Look Current() const;
  bool ShowsCurrent() const;

  std::optional<Look> painted_;
  bool changingAtOnce_ = false;
};
