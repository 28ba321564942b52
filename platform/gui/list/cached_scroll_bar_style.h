#pragma once

// A style that draws scroll bars as the style it stands for (`key`), from the
// bar's last rendering (where that style draws them from their style option
// alone: DrawsBarsFromOptionAlone) while nothing the style is given that shows has changed
// (size, state, active part, direction, palette, pixel ratio, the slider's
// place): in a list of hundreds of rows a row moves the slider by a fraction
// of a pixel, and Qt repaints the bar on every change. The bars are opaque
// widgets (each rendering starts from the window's colour), so that a bar that
// changes does not repaint the frames behind it first. They look exactly the
// same. Other controls are drawn by the style itself.

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QRect>
#include <QString>
#include <QStyleOptionSlider>

class CachedScrollBarStyle : public QProxyStyle {
 public:
  explicit CachedScrollBarStyle(const QString& key);

  // Whether the style `key` draws a bar from its style option alone, so that
  // its bars are drawn from their last rendering. Fusion and the plain Windows
  // style do; Windows' native styles draw through the system's theme and
  // animate state changes, so their bars are drawn as they come.
  static bool DrawsBarsFromOptionAlone(const QString& key);

  void polish(QWidget* widget) override;
  using QProxyStyle::polish;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override;

 private:
  // What a bar's rendering depends on.
  struct RenderingKey {
    QSize size;
    QStyle::State state;
    QStyle::SubControls active;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 palette = 0;
    qreal ratio = 0;
    QRect slider;
    bool operator==(const RenderingKey&) const = default;
  };
  struct Rendering {
    RenderingKey key;
    QPixmap pixels;
  };

  QPixmap Render(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const;

  bool drawnFromOptionAlone_;

  mutable QHash<const QWidget*, Rendering> renderings_;
};
