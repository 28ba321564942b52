#include "platform/gui/description/form_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

const QStringList kComparableFaces = {"Microsoft Sans Serif", "Tahoma", "Arial", "Segoe UI"};

namespace {

QString PrintableAscii() {
  QString characters;
  for (char c = '!'; c <= '~'; ++c) characters += QLatin1Char(c);
  return characters;
}

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(line[x]) < 128) return true;
    }
  }
  return false;
}

// A bitmap face is drawn from pixels of fixed sizes: at another device pixel
// ratio they are stretched (or another size is picked).
bool WouldBeScaled(const QFont& font, qreal devicePixelRatio) {
  return devicePixelRatio != 1.0 && !QFontDatabase::isSmoothlyScalable(QFontInfo(font).family());
}

bool DrawsWell(const QFont& font, qreal devicePixelRatio) {
  return !WouldBeScaled(font, devicePixelRatio) && DrawsEveryCharacter(font, PrintableAscii());
}

}  // namespace

bool DrawsEveryCharacter(const QFont& font, const QString& characters) {
  const QFontMetrics metrics(font);
  const QSize cell(2 * metrics.maxWidth() + 4, 2 * metrics.height());
  // In the backing store's format: the engines draw glyphs for it as they draw them on screen.
  QImage image(cell, QImage::Format_ARGB32_Premultiplied);
  for (const QChar character : characters) {
    if (character.isSpace()) continue;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(metrics.maxWidth() / 2 + 2, metrics.ascent() + metrics.height() / 2), QString(character));
    painter.end();
    if (!HasInk(image)) return false;
  }
  return true;
}

QFont DrawableFont(const QFont& described, qreal devicePixelRatio) {
  QList<QFont> faces{described};
  for (const QString& face : kComparableFaces) {
    if (!QFontDatabase::hasFamily(face)) continue;
    faces.append(described);
    faces.last().setFamilies({face});
  }
  for (const QFont& face : faces) {
    // Vertical hinting: on Windows Qt then draws through DirectWrite instead of GDI.
    for (const QFont::HintingPreference hinting : {face.hintingPreference(), QFont::PreferVerticalHinting}) {
      QFont font = face;
      font.setHintingPreference(hinting);
      if (DrawsWell(font, devicePixelRatio)) return font;
    }
  }
  return described;
}
