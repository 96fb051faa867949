#pragma once
#include "platform/syn/lvDocument.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// The window-independent half of opening documents: which window kind a file opens in, the file-dialog
// filters built from the file-type table, the recent-file lists and the geometry of tiled windows.

// The window a file opens in (Editor, Project, Script or Picture), chosen by its extension alone (the
// caller falls back to an editor when a picture cannot be loaded). The extension rule: lower-cased extension;
// none -> editor; ".lvp" -> project; ".ifps" -> script; an extension that, followed by ";", occurs in the
// joined masks of IMGs, PICs and GFXs -> picture; anything else -> editor.
TDocumentKind DocumentKindForPath(const QString& path);
// The extension of `path` as the rule sees it: from the last "." of the file name on, lower-cased and
// trimmed; empty when the name has no dot.
QString DocumentExtension(const QString& path);

// The dialog filter of a kind in the "|" form (description|masks|description|masks...):
// 0 project, 1 documents with projects (open), 2 documents (save as), 3 pictures, 4 scripts; any other
// kind is built as 1. Texts come from the file-type table and [Misc] of the language file.
QString BuildFileFilterText(int kind);

// Recent-file lists: at most MRUCapacity paths, newest first. Paths compare exactly (Linux names are
// case-sensitive).
constexpr int MRUCapacity = 9;
// Puts `path` at the top (moved there when it is listed); the oldest entries fall off past the capacity.
void MRUAdd(QStringList& list, const QString& path);
// Trims blanks off the entries, drops blank ones and repeats, and keeps at most MRUCapacity.
void MRUNormalise(QStringList& list);

// Tiling of document windows. Horizontal: the windows lie one above the other, each the full width of
// `area`; vertical: side by side, each the full height. The strips share the area evenly, the last
// one takes the pixels left by rounding, so together they cover the area exactly.
enum class TTileMode { Horizontal, Vertical };
QList<QRect> TileRects(const QRect& area, int count, TTileMode mode);

// Cascade: each window `step` pixels right of and below the one behind it, the first at the area's
// top left. All share one size, the area less the room the offsets take, but never below two thirds
// of the area, so a few windows stay large and many still show their title bars.
QList<QRect> CascadeRects(const QRect& area, int count, int step);
