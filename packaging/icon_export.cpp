// Writes the program's icon into a hicolor icon theme tree:
//   <root>/<N>x<N>/apps/<name>.png for each size, and <root>/scalable/apps/<name>.svg.
// Usage: icon_export <icon.xpm> <root> <name>
// The pixel art is enlarged by whole factors without smoothing (16 and 48 are
// smoothed down from 32 and 64); the SVG draws
// each run of equal pixels in a row as one rectangle.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int kPngSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `size` pixels: enlarged by a whole factor without smoothing; a size that is no
// whole multiple is smoothed down from the next whole enlargement.
QImage Resized(const QImage& icon, int size) {
  const int factor = size / icon.width() + (size % icon.width() == 0 ? 0 : 1);
  const QImage enlarged = icon.scaled(icon.width() * factor, icon.height() * factor);
  return enlarged.width() == size ? enlarged
                                  : enlarged.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool WritePng(const QImage& icon, int size, const QString& root, const QString& name) {
  const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
  return QDir().mkpath(dir) && Resized(icon, size).save(dir + "/" + name + ".png", "PNG");
}

bool WriteSvg(const QImage& icon, const QString& root, const QString& name) {
  const QString dir = root + "/scalable/apps";
  QFile file(dir + "/" + name + ".svg");
  if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream svg(&file);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << icon.width() << ' ' << icon.height()
      << "\" width=\"" << icon.width() << "\" height=\"" << icon.height() << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width();) {
      const QRgb pixel = icon.pixel(x, y);
      int end = x + 1;
      while (end < icon.width() && icon.pixel(end, y) == pixel) ++end;
      if (qAlpha(pixel) != 0) {
        svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
            << QColor(pixel).name() << "\"/>\n";
      }
      x = end;
    }
  }
  svg << "</svg>\n";
  svg.flush();
  return file.error() == QFile::NoError;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: icon_export <icon.xpm> <root> <name>\n");
    return 2;
  }
  const QImage icon = QImage(QString::fromLocal8Bit(argv[1]), "XPM").convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull()) {
    std::fprintf(stderr, "icon_export: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString root = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int size : kPngSizes) {
    if (!WritePng(icon, size, root, name)) {
      std::fprintf(stderr, "icon_export: cannot write the %dx%d icon under %s\n", size, size, argv[2]);
      return 1;
    }
  }
  if (!WriteSvg(icon, root, name)) {
    std::fprintf(stderr, "icon_export: cannot write the scalable icon under %s\n", argv[2]);
    return 1;
  }
  return 0;
}
