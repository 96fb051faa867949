#include "mainwindow/WindowPlacement.h"

#include "qfUnits/IniStreams.h"

namespace {
const QString kSection = QStringLiteral("WindowInfo");
}

TWindowPlacement ReadWindowPlacement(const TIniStream& store, const QRect& current) {
    TWindowPlacement p;
    const int top = store.ReadInteger(kSection, QStringLiteral("Top"), current.top());
    const int left = store.ReadInteger(kSection, QStringLiteral("Left"), current.left());
    const int height = store.ReadInteger(kSection, QStringLiteral("Height"), current.height());
    const int width = store.ReadInteger(kSection, QStringLiteral("Width"), current.width());
    p.normal = QRect(left, top, width, height);
    p.state = store.ReadInteger(kSection, QStringLiteral("State"), 3);
    return p;
}

void WriteWindowPlacement(TIniStream& store, const TWindowPlacement& p) {
    store.WriteInteger(kSection, QStringLiteral("Top"), p.normal.top());
    store.WriteInteger(kSection, QStringLiteral("Left"), p.normal.left());
    store.WriteInteger(kSection, QStringLiteral("Height"), p.normal.height());
    store.WriteInteger(kSection, QStringLiteral("Width"), p.normal.width());
    store.WriteInteger(kSection, QStringLiteral("State"), p.state);
}

QRect CorrectWindowRect(const QRect& stored, const QRect& desktop, const QSize& minimum) {
    int top = stored.top();
    int left = stored.left();
    // 64-bit sums: a hand-edited value near the integer limits must not wrap into the valid range.
    const qint64 dTop = desktop.top(), dLeft = desktop.left();
    if (top < dTop - 100 || qint64(top) > dTop + desktop.height() + 100)
        top = 10;
    if (left < dLeft - 100 || qint64(left) > dLeft + desktop.width() + 100)
        left = 10;
    const int width = qMax(stored.width(), minimum.width());
    const int height = qMax(stored.height(), minimum.height());
    return QRect(left, top, width, height);
}
