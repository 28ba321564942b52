#include "platform/gui/description/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// The start of a span of `length` that begins at `start` if it fits in
// [low, low + room), else is moved in; when longer than the room, at `low`.
int PlaceSpan(int start, int length, int low, int room) {
  return std::max(low, std::min(start, low + room - length));
}

}  // namespace

QPoint PlaceWithin(const QRect& available, QPoint position, QSize size) {
  if (available.isEmpty()) return position;
  return {PlaceSpan(position.x(), size.width(), available.left(), available.width()),
          PlaceSpan(position.y(), size.height(), available.top(), available.height())};
}

const QScreen* ScreenAt(QPoint position) {
  const QScreen* screen = QGuiApplication::screenAt(position);
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QRect AvailableAreaAt(QPoint position) {
  const QScreen* screen = ScreenAt(position);
  return screen ? screen->availableGeometry() : QRect();
}
