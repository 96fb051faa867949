/*
 * Stores each bar's placement in a section of its own and sorts placements for building the
 * window. Reading repairs area, line and order, while writing stores the fields as they are; the
 * bar's name is kept only in the section name.
 */
#include "mainwindow/ToolBarLayout.h"

#include "qfUnits/IniStreams.h"

#include <algorithm>

bool ReadBarPlacement(const TIniStream& store, const QString& name, TBarPlacement& out) {
    const QString s = kToolBarPrefix + name;
    if (!store.SectionExists(s))
        return false;
    TBarPlacement p;
    p.name = name;
    p.area = store.ReadInteger(s, QStringLiteral("Area"), TBarPlacement::Top);
    if (p.area < TBarPlacement::Top || p.area > TBarPlacement::Right)
        p.area = TBarPlacement::Top;
    p.visible = store.ReadBool(s, QStringLiteral("Visible"), true);
    p.line = qMax(0, store.ReadInteger(s, QStringLiteral("Line"), 0));
    p.order = qMax(0, store.ReadInteger(s, QStringLiteral("Order"), 0));
    p.floating = store.ReadBool(s, QStringLiteral("Floating"), false);
    // Not checked against any screen here; negative positions are kept, as a screen left of or
    // above the main one has them.
    p.left = store.ReadInteger(s, QStringLiteral("Left"), 0);
    p.top = store.ReadInteger(s, QStringLiteral("Top"), 0);
    out = p;
    return true;
}

void WriteBarPlacement(TIniStream& store, const TBarPlacement& p) {
    const QString s = kToolBarPrefix + p.name;
    store.WriteInteger(s, QStringLiteral("Area"), p.area);
    store.WriteBool(s, QStringLiteral("Visible"), p.visible);
    store.WriteInteger(s, QStringLiteral("Line"), p.line);
    store.WriteInteger(s, QStringLiteral("Order"), p.order);
    store.WriteBool(s, QStringLiteral("Floating"), p.floating);
    store.WriteInteger(s, QStringLiteral("Left"), p.left);
    store.WriteInteger(s, QStringLiteral("Top"), p.top);
}

void SortBarPlacements(QList<TBarPlacement>& bars) {
    // Stable, so bars with equal area, line and order, such as several without Line and Order
    // keys, keep the order they came in.
    std::stable_sort(bars.begin(), bars.end(), [](const TBarPlacement& a, const TBarPlacement& b) {
        if (a.area != b.area)
            return a.area < b.area;
        if (a.line != b.line)
            return a.line < b.line;
        return a.order < b.order;
    });
}
