#pragma once

// Where a window of a given outer size goes on a screen.

#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner for a window of outer size `size` stored at `position`:
// `position` itself wherever the whole window fits inside `available` (a
// screen's available area), else the nearest corner that puts all of it inside.
// A window larger than the area keeps its top-left corner (title bar) inside.
QPoint PlaceWithin(const QRect& available, QPoint position, QSize size);

class QScreen;

// The screen that holds `position`, else the primary screen; null when there
// is no screen at all.
const QScreen* ScreenAt(QPoint position);

// The available area of ScreenAt(position); empty when there is no screen at all.
QRect AvailableAreaAt(QPoint position);
