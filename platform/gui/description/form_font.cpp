#include "platform/gui/description/form_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <optional>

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

// The characters drawn as one line, a space after each, as a widget draws a
// text: each character's share of the line holds ink (the spaces keep a
// glyph's overhang off its neighbours).
bool DrawsEveryCharacter(const QFont& font, const QString& characters) {
  QString spaced;
  for (const QChar character : characters) spaced += QString(character) + QLatin1Char(' ');
  QTextLayout layout(spaced, font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return characters.isEmpty();
  const QFontMetrics metrics(font);
  const int margin = metrics.height();
  // In the backing store's format: the engines draw glyphs for it as they draw them on screen.
  QImage image(qCeil(line.naturalTextWidth()) + 2 * margin, metrics.height() + 2 * margin,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  layout.draw(&painter, QPointF(margin, margin));
  painter.end();
  for (qsizetype i = 0; i < characters.size(); ++i) {
    if (characters[i].isSpace()) continue;
    const int left = qFloor(line.cursorToX(static_cast<int>(2 * i))) + margin;
    const int right = qCeil(line.cursorToX(static_cast<int>(2 * i + 1))) + margin;
    if (!HasInk(image, QRect(left, 0, std::max(1, right - left), image.height()))) return false;
  }
  return true;
}

namespace {

// `face` with its own hinting, else with vertical hinting, if `drawsWell` takes either.
std::optional<QFont> DrawnWell(QFont face, const std::function<bool(const QFont&)>& drawsWell) {
  for (const QFont::HintingPreference hinting : {face.hintingPreference(), QFont::PreferVerticalHinting}) {
    face.setHintingPreference(hinting);
    if (drawsWell(face)) return face;
  }
  return std::nullopt;
}

}  // namespace

// The stand-ins are looked up only once the described face is turned down.
QFont ChooseDrawableFont(const QFont& described, const std::function<bool(const QString& family)>& installed,
                         const std::function<bool(const QFont&)>& drawsWell) {
  if (const std::optional<QFont> font = DrawnWell(described, drawsWell)) return *font;
  for (const QString& family : kStandInFaces) {
    if (!installed(family)) continue;
    QFont face = described;
    face.setFamilies({family});
    if (const std::optional<QFont> font = DrawnWell(face, drawsWell)) return *font;
  }
  return described;
}

QFont DrawableFont(const QFont& described, qreal devicePixelRatio) {
  const QString printable = PrintableAscii();
  return ChooseDrawableFont(
      described, [](const QString& family) { return QFontDatabase::hasFamily(family); },
      [&](const QFont& font) { return !WouldBeScaled(font, devicePixelRatio) && DrawsEveryCharacter(font, printable); });
}
