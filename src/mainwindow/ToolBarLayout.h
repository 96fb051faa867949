#pragma once
#include <QList>
#include <QString>

class TIniStream;

// Where a toolbar or docked panel of the main window stands, as kept in settings.ini: one section
// "ToolBar_" + its name per bar with the keys Area, Visible, Line, Order, Floating, Left, Top.
struct TBarPlacement {
    enum Area { Top = 0, Bottom = 1, Left = 2, Right = 3 };
    QString name;
    int area = Top;
    bool visible = true;
    int line = 0;  // row (or column) of the area, 0 nearest the window's edge
    int order = 0; // position within its line
    bool floating = false;
    int left = 0, top = 0; // screen position while floating

    bool operator==(const TBarPlacement&) const = default;
};

inline const QString kToolBarPrefix = QStringLiteral("ToolBar_");

// Reads the section of `name`; false (and `out` untouched) when the section does not exist.
// Out-of-range areas fall back to Top, negative lines and orders to 0.
bool ReadBarPlacement(const TIniStream& store, const QString& name, TBarPlacement& out);
void WriteBarPlacement(TIniStream& store, const TBarPlacement& placement);

// Sorts placements into the order in which they are added to the window: by area, line, order.
void SortBarPlacements(QList<TBarPlacement>& bars);
