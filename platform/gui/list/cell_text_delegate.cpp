#include "platform/gui/list/cell_text_delegate.h"

#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace {

// Disabled takes precedence over the window being active or not.
QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QWidget* view = option.widget;
  QStyle* style = view != nullptr ? view->style() : nullptr;
  const QString text = index.data(Qt::DisplayRole).toString();
  const int margin = style != nullptr ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
  const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
  const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  const LaidOut* laidOut =
      text.isEmpty() ? nullptr : &LaidOutText(text, option.font, area.width(), alignment, option.direction);
  // A text that does not fit its cell (a column dragged narrow, a font taller
  // than the row) Qt elides and clips: drawn by Qt's delegate itself.
  if (laidOut != nullptr && !(laidOut->textWidth < area.width() && laidOut->size.height() <= option.rect.height())) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }

  const QPalette::ColorGroup group = ColorGroupOf(option);
  const bool selected = option.state & QStyle::State_Selected;
  if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
  if (laidOut != nullptr) {
    // Placed as Qt's own item delegate places the lines: from the left of the
    // text area, aligned vertically by their rounded bounding size.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment & Qt::AlignVertical_Mask,
                                             laidOut->size, area);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    for (const QGlyphRun& run : laidOut->runs) painter->drawGlyphRun(QPointF(area.x(), placed.top()), run);
  }

  if ((option.state & QStyle::State_HasFocus) && style != nullptr) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
  }
}

const CellTextDelegate::LaidOut& CellTextDelegate::LaidOutText(const QString& text, const QFont& font, int width,
                                                               Qt::Alignment alignment,
                                                               Qt::LayoutDirection direction) const {
  if (font != laidOutFont_) {
    laidOut_.clear();
    laidOutFont_ = font;
  }
  const CellKey key{text, width, alignment.toInt(), direction};
  if (const LaidOut* cached = laidOut_.object(key)) return *cached;
  // Laid out as Qt's own item delegate lays out a cell's text: each line as
  // wide as the text area, aligned within it, one under the other.
  QTextLayout layout(text, font);
  QTextOption textOption(QStyle::visualAlignment(direction, alignment));
  textOption.setWrapMode(QTextOption::ManualWrap);
  textOption.setTextDirection(direction);
  layout.setTextOption(textOption);
  layout.beginLayout();
  qreal height = 0;
  qreal textWidth = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
    textWidth = std::max(textWidth, line.naturalTextWidth());
  }
  layout.endLayout();
  auto* laidOut = new LaidOut{layout.glyphRuns(), layout.boundingRect().size().toSize(), textWidth};
  laidOut_.insert(key, laidOut);  // owns it; evicts the least recently drawn text, never this one
  return *laidOut;
}
