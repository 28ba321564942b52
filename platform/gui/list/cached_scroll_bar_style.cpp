/*
 * Draws a scroll bar by copying a stored pixmap, and has the base style draw a new one only when
 * the bar's look changes. drawComplexControl gathers what the look depends on into a key, compares
 * it with the widget's stored rendering and calls Render on a difference. Other controls, and
 * styles that do not draw from the option alone, go straight to the base style.
 */
#include "platform/gui/list/cached_scroll_bar_style.h"

#include <QPainter>
#include <QScrollBar>

CachedScrollBarStyle::CachedScrollBarStyle(const QString& key)
    : QProxyStyle(key), drawnFromOptionAlone_(DrawsBarsFromOptionAlone(key)) {}

bool CachedScrollBarStyle::DrawsBarsFromOptionAlone(const QString& key) {
  return key.compare("fusion", Qt::CaseInsensitive) == 0 || key.compare("windows", Qt::CaseInsensitive) == 0;
}

void CachedScrollBarStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QScrollBar*>(widget) != nullptr) widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CachedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr || widget == nullptr || !drawnFromOptionAlone_) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
  const RenderingKey key{bar->rect.size(), bar->state,           bar->activeSubControls,
                         bar->direction,   bar->palette.cacheKey(), ratio,
                         subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget)};
  Rendering& rendering = renderings_[widget];
  // A widget's first paint finds a null pixmap and renders as well. One rendering is kept per
  // widget, so a changed look replaces the last.
  if (!(rendering.key == key) || rendering.pixels.isNull()) rendering = {key, Render(*bar, ratio, widget)};
  painter->drawPixmap(bar->rect.topLeft(), rendering.pixels);
}

QPixmap CachedScrollBarStyle::Render(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const {
  // Sized in device pixels: a 16 by 200 bar at ratio 1.5 gets 24 by 300, and still measures 16 by
  // 200 when drawn.
  QPixmap pixels(bar.rect.size() * ratio);
  pixels.setDevicePixelRatio(ratio);
  // Over the background the bar stands on: the style leaves a few pixels
  // partly transparent, and the bar is opaque.
  pixels.fill(widget->palette().color(widget->backgroundRole()));
  QPainter painter(&pixels);
  QStyleOptionSlider atOrigin = bar;
  // The pixmap starts at (0, 0), so the bar's own offset is applied only when the rendering is
  // copied.
  atOrigin.rect.moveTopLeft(QPoint(0, 0));
  QProxyStyle::drawComplexControl(CC_ScrollBar, &atOrigin, &painter, widget);
  return pixels;
}
