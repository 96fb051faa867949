#pragma once
#include <QRect>
#include <QSize>

class TIniStream;

// The main window's placement as [WindowInfo] of settings.ini keeps it: the normal (restored)
// rectangle and the show state 1 normal, 2 minimised, 3 maximised. The values stay separate numbers
// until they are corrected: a hand-edited value near the integer limits cannot form a rectangle.
struct TWindowPlacement {
    int left = 0, top = 0, width = 0, height = 0;
    int state = 3;                                              // as stored
    bool maximised() const { return state != 1 && state != 2; } // values outside 1..3 count as 3
    static TWindowPlacement of(const QRect& r, int state) {
        return {r.left(), r.top(), r.width(), r.height(), state};
    }
};

// Reads [WindowInfo]; every missing key takes its value from `current` (the window's normal
// rectangle) and State defaults to 3.
TWindowPlacement ReadWindowPlacement(const TIniStream& store, const QRect& current);
void WriteWindowPlacement(TIniStream& store, const TWindowPlacement& placement);

// Brings a stored placement back onto the desktop: a top outside the desktop's height (with 100
// pixels to spare on either side) becomes 10, a left outside its width likewise, and a width or
// height below `minimum` is raised to it (above 32767, the largest window X can make, lowered to
// that). `desktop` is the whole virtual desktop (all screens), so a window on a second screen stays
// where it was.
QRect CorrectWindowRect(const TWindowPlacement& stored, const QRect& desktop, const QSize& minimum);
