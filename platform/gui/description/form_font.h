#pragma once

// The window's font as drawn: the described face where it draws well, else a
// comparable TrueType face of the same pixel size.

#include <QFont>
#include <QStringList>

// The faces that stand in for the described one, in the order tried: Windows'
// TrueType twin of "MS Sans Serif" (same design and metrics), then faces of
// similar size and weight (Tahoma is also wine's own).
extern const QStringList kComparableFaces;

// Whether `font` leaves ink for every character of `characters` (spaces aside),
// each drawn on its own as the window's widgets draw it.
bool DrawsEveryCharacter(const QFont& font, const QString& characters);

// `described` where its face draws every printable ASCII character and is not
// a bitmap face that a device pixel ratio other than 1 would scale; else the
// same face with vertical hinting (drawn by another rasterizer on Windows: wine's
// GDI leaves the one-pixel stems of "I" and "!" blank); else the first face of
// kComparableFaces present that draws them all, either way. Same pixel size and
// style throughout. `described` when nothing draws them all.
QFont DrawableFont(const QFont& described, qreal devicePixelRatio);
