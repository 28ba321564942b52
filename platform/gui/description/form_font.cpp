#include "platform/gui/description/form_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

const QStringList kStandInFaces = {"Microsoft Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans",
                                   "DejaVu Sans",          "Tahoma", "Segoe UI"};

namespace {

QString PrintableAscii() {
  QString characters;
  for (char c = '!'; c <= '~'; ++c) characters += QLatin1Char(c);
  return characters;
}

bool HasInk(const QImage& image, const QRect& cell) {
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = cell.left(); x <= cell.right(); ++x) {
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

}  // namespace

// One image, a cell per character, each drawn on its own at its cell's middle.
bool DrawsEveryCharacter(const QFont& font, const QString& characters) {
  const QFontMetrics metrics(font);
  const QSize cell(2 * metrics.maxWidth() + 4, 2 * metrics.height());
  const QPoint origin(metrics.maxWidth() / 2 + 2, metrics.ascent() + metrics.height() / 2);
  // In the backing store's format: the engines draw glyphs for it as they draw them on screen.
  QImage image(cell.width() * std::max<qsizetype>(1, characters.size()), cell.height(),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (qsizetype i = 0; i < characters.size(); ++i) {
    painter.drawText(origin + QPoint(static_cast<int>(i) * cell.width(), 0), QString(characters[i]));
  }
  painter.end();
  for (qsizetype i = 0; i < characters.size(); ++i) {
    if (characters[i].isSpace()) continue;
    if (!HasInk(image, QRect(QPoint(static_cast<int>(i) * cell.width(), 0), cell))) return false;
  }
  return true;
}

QFont ChooseDrawableFont(const QFont& described, const std::function<bool(const QString& family)>& installed,
                         const std::function<bool(const QFont&)>& drawsWell) {
  QList<QFont> faces{described};
  for (const QString& face : kStandInFaces) {
    if (!installed(face)) continue;
    faces.append(described);
    faces.last().setFamilies({face});
  }
  for (const QFont& face : faces) {
    for (const QFont::HintingPreference hinting : {face.hintingPreference(), QFont::PreferVerticalHinting}) {
      QFont font = face;
      font.setHintingPreference(hinting);
      if (drawsWell(font)) return font;
    }
  }
  return described;
}

QFont DrawableFont(const QFont& described, qreal devicePixelRatio) {
  const QString printable = PrintableAscii();
  return ChooseDrawableFont(
      described, [](const QString& family) { return QFontDatabase::hasFamily(family); },
      [&](const QFont& font) { return !WouldBeScaled(font, devicePixelRatio) && DrawsEveryCharacter(font, printable); });
}
