#include "platform/gui/list/list_painting.h"

#include <QCache>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStaticText>
#include <QTextOption>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstddef>

namespace {

// Draws a cell as the item view's own delegate does for plain text (selection
// background, text aligned within the style's margins, focus frame), but from
// a QStaticText kept for the text, so that a text is shaped once rather than
// on every repaint. The shaped texts are kept for the most recently drawn
// kCachedTexts texts, which bounds the memory they take however many distinct
// texts (identifiers) pass by; the list's texts repeat (numbers up to 500,
// bytes, a few words), so nearly every cell finds its text shaped.
class CellTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static constexpr qsizetype kCachedTexts = 8192;
  struct CellKey {
    QString text;
    int width = 0;
    Qt::Alignment::Int alignment = 0;
    bool operator==(const CellKey&) const = default;
    friend size_t qHash(const CellKey& key, size_t seed) {
      return qHashMulti(seed, key.text, key.width, key.alignment);
    }
  };

  const QStaticText& Shaped(const QString& text, const QFont& font, int width, Qt::Alignment alignment) const;

  mutable QCache<CellKey, QStaticText> shaped_{kCachedTexts};
  mutable QFont font_;
};

QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QWidget* view = option.widget;
  QStyle* style = view != nullptr ? view->style() : nullptr;
  const QPalette::ColorGroup group = ColorGroupOf(option);
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    const int margin = style != nullptr ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    // Laid out as Qt's own item delegate lays out the line: as wide as the
    // cell's text area, aligned within it, then placed vertically.
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QStaticText& shaped = Shaped(text, option.font, area.width(), alignment);
    const QSize lineSize(area.width(), qRound(shaped.size().height()));
    const QRect placed = QStyle::alignedRect(option.direction, alignment, lineSize, area);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawStaticText(placed.topLeft(), shaped);
  }

  if ((option.state & QStyle::State_HasFocus) && style != nullptr) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
  }
}

const QStaticText& CellTextDelegate::Shaped(const QString& text, const QFont& font, int width,
                                            Qt::Alignment alignment) const {
  if (font != font_) {
    shaped_.clear();
    font_ = font;
  }
  const CellKey key{text, width, alignment.toInt()};
  if (const QStaticText* cached = shaped_.object(key)) return *cached;
  auto* shaped = new QStaticText(text);
  shaped->setTextFormat(Qt::PlainText);
  shaped->setTextWidth(width);
  QTextOption layout(alignment & Qt::AlignHorizontal_Mask);
  layout.setWrapMode(QTextOption::ManualWrap);
  shaped->setTextOption(layout);
  shaped->prepare(QTransform(), font);
  shaped_.insert(key, shaped);  // owns it; evicts the least recently drawn text, never this one
  return *shaped;
}

// Paints the list's scroll bars with their usual style, at less cost:
// - from the bar's last rendering while its look stays the same (a change of
//   one bar's range lays out and repaints both; with hundreds of rows a row
//   moves the slider by a fraction of a pixel): the look is everything the
//   style is given that shows (size, state, active part, palette, pixel
//   ratio, the slider's rectangle and whether it sits at either end);
// - copying that rendering in horizontal bands at most kBandHeight pixels
//   tall: Qt's raster painting hands a fill or copy of more than about 95
//   spans to its thread pool, and waking those threads costs far more than
//   the copy; a band stays on this thread. (The rendering itself is drawn
//   whole: the style's drawing clipped to bands differs by a few pixels.)
// - as opaque widgets (each rendering starts from the background colour), so
//   that a bar that changes does not repaint the frames of the list, the
//   group box and the window behind it first.
// The bars look exactly the same.
class ScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (qobject_cast<QScrollBar*>(widget) != nullptr) widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
  }
  using QProxyStyle::polish;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr || widget == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    const Look look{bar->rect.size(),
                    bar->state,
                    bar->activeSubControls,
                    bar->direction,
                    bar->palette.cacheKey(),
                    ratio,
                    subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget),
                    bar->sliderPosition == bar->minimum,
                    bar->sliderPosition == bar->maximum};
    Rendering& rendering = renderings_[widget];
    if (!(rendering.look == look) || rendering.pixels.isNull()) {
      rendering.look = look;
      rendering.pixels = Render(*bar, ratio, widget);
    }
    for (int top = 0; top < bar->rect.height(); top += kBandHeight) {
      const QRect band(0, top, bar->rect.width(), std::min(kBandHeight, bar->rect.height() - top));
      painter->drawPixmap(band.translated(bar->rect.topLeft()), rendering.pixels,
                          QRectF(band.topLeft() * ratio, band.size() * ratio));
    }
  }

 private:
  static constexpr int kBandHeight = 64;

  struct Look {
    QSize size;
    QStyle::State state;
    QStyle::SubControls active;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qint64 palette = 0;
    qreal ratio = 0;
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };
  struct Rendering {
    Look look;
    QPixmap pixels;
  };

  QPixmap Render(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const {
    QPixmap pixels(bar.rect.size() * ratio);
    pixels.setDevicePixelRatio(ratio);
    // Over the background the bar stands on (the window's colour): the
    // style leaves a few pixels partly transparent, and the bar is opaque.
    pixels.fill(widget->palette().color(widget->backgroundRole()));
    QPainter painter(&pixels);
    QStyleOptionSlider atOrigin = bar;
    atOrigin.rect.moveTopLeft(QPoint(0, 0));
    QProxyStyle::drawComplexControl(CC_ScrollBar, &atOrigin, &painter, widget);
    return pixels;
  }

  mutable QHash<const QWidget*, Rendering> renderings_;
};

}  // namespace

void PrepareReceivedListPainting(QTableView* list) {
  list->setItemDelegate(new CellTextDelegate(list));
  auto* barStyle = new ScrollBarStyle(list->style()->name());
  barStyle->setParent(list);  // the bars keep a pointer only
  list->verticalScrollBar()->setStyle(barStyle);
  list->horizontalScrollBar()->setStyle(barStyle);
}
