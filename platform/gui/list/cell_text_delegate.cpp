#include "platform/gui/list/cell_text_delegate.h"

#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace {

QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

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
    const QStaticText& shaped = ShapedText(text, option.font, area.width(), alignment);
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

const QStaticText& CellTextDelegate::ShapedText(const QString& text, const QFont& font, int width,
                                                Qt::Alignment alignment) const {
  if (font != shapedFont_) {
    shaped_.clear();
    shapedFont_ = font;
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
