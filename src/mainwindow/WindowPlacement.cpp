/*
 * Keeps the main window's rectangle and show state as plain numbers in one section, and builds a
 * QRect only in CorrectWindowRect. Reading checks nothing, so its result has to pass through
 * CorrectWindowRect before it serves as a geometry.
 */
#include "mainwindow/WindowPlacement.h"

#include "qfUnits/IniStreams.h"

namespace {
const QString kSection = QStringLiteral("WindowInfo");
}

TWindowPlacement ReadWindowPlacement(const TIniStream& store, const QRect& current) {
    TWindowPlacement p;
    p.top = store.ReadInteger(kSection, QStringLiteral("Top"), current.top());
    p.left = store.ReadInteger(kSection, QStringLiteral("Left"), current.left());
    p.height = store.ReadInteger(kSection, QStringLiteral("Height"), current.height());
    p.width = store.ReadInteger(kSection, QStringLiteral("Width"), current.width());
    p.state = store.ReadInteger(kSection, QStringLiteral("State"), 3);
    return p;
}

void WriteWindowPlacement(TIniStream& store, const TWindowPlacement& p) {
    store.WriteInteger(kSection, QStringLiteral("Top"), p.top);
    store.WriteInteger(kSection, QStringLiteral("Left"), p.left);
    store.WriteInteger(kSection, QStringLiteral("Height"), p.height);
    store.WriteInteger(kSection, QStringLiteral("Width"), p.width);
    store.WriteInteger(kSection, QStringLiteral("State"), p.state);
}

QRect CorrectWindowRect(const TWindowPlacement& stored, const QRect& desktop, const QSize& minimum) {
    constexpr int kLargest = 32767;
    // 64-bit sums: the stored numbers may be anything a hand can type.
    const qint64 dTop = desktop.top(), dLeft = desktop.left();
    // The bounds themselves still pass: on a desktop 1080 high starting at 0, a top of 1180 stays
    // and 1181 becomes 10. Top and left are tested apart, so one can be kept while the other is
    // reset.
    const int top = stored.top < dTop - 100 || stored.top > dTop + desktop.height() + 100 ? 10 : stored.top;
    const int left =
        stored.left < dLeft - 100 || stored.left > dLeft + desktop.width() + 100 ? 10 : stored.left;
    // qBound needs a lower limit no greater than its upper one, so the minimum is capped first.
    const int width = qBound(qMin(minimum.width(), kLargest), stored.width, kLargest);
    const int height = qBound(qMin(minimum.height(), kLargest), stored.height, kLargest);
    return QRect(left, top, width, height);
}
