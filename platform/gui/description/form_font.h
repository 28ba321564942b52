#pragma once

// The window's font as drawn: the described face where it draws well, else a
// comparable TrueType face of the same pixel size.

#include <QFont>
#include <QStringList>
#include <functional>

// The faces that stand in for "MS Sans Serif" where it is missing (Qt's font
// substitutions) or does not draw well (DrawableFont), in the order tried:
// Windows' TrueType twin of it (same design and metrics), then faces of similar
// size and weight: Arial and its metric twins on Linux (Liberation Sans, Nimbus
// Sans), DejaVu Sans, then Tahoma (also wine's own) and Segoe UI.
extern const QStringList kStandInFaces;

// Whether `font` leaves ink for every character of `characters` (spaces aside),
// drawn in a line as the window's widgets draw a text.
bool DrawsEveryCharacter(const QFont& font, const QString& characters);

// The first of these that `drawsWell` takes: `described`; the same with
// vertical hinting (drawn by another rasterizer on Windows: wine's GDI leaves
// the one-pixel stems of "I" and "!" blank); then each face of kStandInFaces
// that `installed` has, either way. Same pixel size and style throughout.
// `described` when none is taken.
QFont ChooseDrawableFont(const QFont& described, const std::function<bool(const QString& family)>& installed,
                         const std::function<bool(const QFont&)>& drawsWell);

// ChooseDrawableFont among the faces installed here, taking a font that draws
// every printable ASCII character and is not a bitmap face that a device pixel
// ratio other than 1 would scale.
QFont DrawableFont(const QFont& described, qreal devicePixelRatio);
