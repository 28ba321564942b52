#pragma once

// Draws a cell as the item view's own delegate does for plain text (selection
// background, text aligned within the style's margins, focus frame), but from
// a QStaticText kept for the text, so that a text is shaped once rather than
// on every repaint. The shaped texts are kept for the kCachedTexts texts drawn
// most recently, which bounds the memory they take however many distinct texts
// pass by; a list whose texts repeat finds nearly every cell's text shaped.

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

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

  // `text` shaped in `font`, laid out `width` wide with `alignment`.
  const QStaticText& ShapedText(const QString& text, const QFont& font, int width, Qt::Alignment alignment) const;

  // The texts shaped in `shapedFont_`; a cell drawn in another font empties it.
  mutable QCache<CellKey, QStaticText> shaped_{kCachedTexts};
  mutable QFont shapedFont_;
};
