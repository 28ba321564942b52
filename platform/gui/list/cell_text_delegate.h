#pragma once

// Draws a cell as the item view's own delegate does for plain text (selection
// background, text aligned within the style's margins, focus frame), but from
// the glyph runs of the text laid out as Qt's delegate lays it out (a
// QTextLayout), kept for the text, so that a text is shaped once rather than on
// every repaint. A text that does not fit within the cell's margins, which Qt
// elides and clips to the cell, is drawn by QStyledItemDelegate itself. (A QStaticText draws other pixels through DirectWrite.) The
// runs are kept for the kCachedTexts texts drawn most recently, which bounds the
// memory they take however many distinct texts pass by; a list whose texts
// repeat finds nearly every cell's text shaped.

#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <QGlyphRun>
#include <QList>
#include <QSize>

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
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const CellKey&) const = default;
    friend size_t qHash(const CellKey& key, size_t seed) {
      return qHashMulti(seed, key.text, key.width, key.alignment, key.direction);
    }
  };

  // A text's glyphs as laid out, the size of its lines' bounding box, and the
  // width of its widest line's own text.
  struct LaidOut {
    QList<QGlyphRun> runs;
    QSize size;
    qreal textWidth = 0;
  };

  // `text` shaped in `font`, laid out `width` wide with `alignment` in `direction`.
  const LaidOut& LaidOutText(const QString& text, const QFont& font, int width, Qt::Alignment alignment,
                                 Qt::LayoutDirection direction) const;

  // The texts laid out in `laidOutFont_`; a cell drawn in another font empties it.
  mutable QCache<CellKey, LaidOut> laidOut_{kCachedTexts};
  mutable QFont laidOutFont_;
};
