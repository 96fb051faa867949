// Themes (a Fusion style with a palette per theme, switched live) and the positions of the toolbars
// and panels in the "ToolBar_" sections of settings.ini.
#include "mainwindow/Themes.h"
#include "mainwindow/ToolBarLayout.h"
#include "mainwindow/ui/LorvinApplication.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {
// Turns Qt's toolbar area into the number kept in TBarPlacement. The default branch takes the top
// area and also NoToolBarArea, which Qt reports for a bar that is not in the window's layout, so
// the caller gets a usable area either way.
int areaOf(Qt::ToolBarArea a) {
    switch (a) {
    case Qt::BottomToolBarArea:
        return TBarPlacement::Bottom;
    case Qt::LeftToolBarArea:
        return TBarPlacement::Left;
    case Qt::RightToolBarArea:
        return TBarPlacement::Right;
    default:
        return TBarPlacement::Top;
    }
}

// The same mapping for panels, with the left side as the fallback: a panel that has no area in the
// main window's layout is recorded as Left.
int areaOf(Qt::DockWidgetArea a) {
    switch (a) {
    case Qt::TopDockWidgetArea:
        return TBarPlacement::Top;
    case Qt::BottomDockWidgetArea:
        return TBarPlacement::Bottom;
    case Qt::RightDockWidgetArea:
        return TBarPlacement::Right;
    default:
        return TBarPlacement::Left;
    }
}

// The way back from a stored number to Qt's area. The number is used directly as an index, so the
// table's order has to agree with the TBarPlacement constants.
Qt::ToolBarArea qtToolBarArea(int a) {
    static const Qt::ToolBarArea m[] = {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea,
                                        Qt::RightToolBarArea};
    // The number can come from settings.ini, so it is clamped before it indexes the table: -1
    // gives the first entry, 7 gives the last.
    return m[qBound(0, a, 3)];
}

Qt::DockWidgetArea dockArea(int a) {
    static const Qt::DockWidgetArea m[] = {Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea,
                                           Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea};
    // Clamped like the toolbar areas, so an out-of-range number from the file still names a real
    // side.
    return m[qBound(0, a, 3)];
}

// Editor colours left at their defaults follow the new palette: paper and text when they were the old
// palette's, the gutter when it was the old button face, the current line when no colour was chosen
// for it. Colours the user chose stay.
void followPalette(TSynMemo* memo, const QPalette& before, const QPalette& after) {
    QColor text = SynEditorTextColour(memo);
    QColor paper = SynEditorPaper(memo);
    if (text == before.color(QPalette::Text))
        text = after.color(QPalette::Text);
    if (paper == before.color(QPalette::Base))
        paper = after.color(QPalette::Base);
    // An editor without a highlighter binding has no base font to ask for, so its own font is
    // passed on unchanged.
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    SynSetEditorColours(memo, text, paper, b ? b->baseFont() : memo->font());
    memo->setCaretForegroundColor(text);
    QColor gutter = memo->property("LvGutterColor").value<QColor>();
    // The gutter colour lives in a dynamic property of the editor. An invalid value means none was
    // stored yet, and it is treated like the old default.
    if (!gutter.isValid() || gutter == before.color(QPalette::Button)) {
        gutter = after.color(QPalette::Button);
        // The new default is stored back so that the next theme switch can recognise it as this
        // palette's button face. Without this, the second switch would take it for a colour chosen
        // by the user.
        memo->setProperty("LvGutterColor", gutter);
    }
    memo->setMarginsBackgroundColor(gutter);
    memo->setMarginsForegroundColor(SynGutterTextColour(gutter, after));
    // Derived from the paper and text already adjusted above, so this has to come after both
    // replacements.
    if (memo->property("LvActiveLineDefault").toBool())
        memo->setCaretLineBackgroundColor(SynDefaultActiveLineColour(paper, text));
}

// A palette that overrides only the given roles; everything else follows the application palette.
QPalette rolePalette(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
    // A default-constructed QPalette has no role set explicitly. Qt fills the unset roles from the
    // inherited palette when a widget receives it, which is why one or two roles are enough here.
    QPalette p;
    for (const auto& [role, colour] : roles)
        p.setColor(role, colour);
    return p;
}
} // namespace

void TMainForm::buildThemeMenu() {
    auto* group = new QActionGroup(this);
    group->setObjectName(QStringLiteral("TSB_Themes"));
    // Every theme gets a checkable action named after it. SetTheme later finds the action by that
    // name, so the "TSB_Theme_" prefix must stay the same in both places.
    for (const QString& name : ThemeNames()) {
        auto* a = new QAction(name, this);
        a->setObjectName(QStringLiteral("TSB_Theme_") + name);
        a->setCheckable(true);
        a->setData(name);
        group->addAction(a);
        m_commands.addToGroup("lsThemes", a);
        // The connection is to triggered, which setChecked does not emit. SetTheme can therefore
        // tick the action without calling itself again.
        connect(a, &QAction::triggered, this, [this, name] { SetTheme(name); });
    }
}

// Switches the program to a theme: remember its name, set style and palette, recolour the open
// editors, tick the menu item, then recolour bars and panels. An unknown name returns false before
// anything has changed.
bool TMainForm::SetTheme(const QString& requested) {
    const QString name = ThemeName(requested);
    if (name.isEmpty())
        return false;
    m_theme = name;
    if (qApp) {
        if (!IsLorvinStyle(qApp->style()))
            qApp->setStyle(NewLorvinStyle());
        // The old palette has to be read before setPalette replaces it. followPalette compares
        // editor colours with it to tell defaults from the user's own choices.
        const QPalette before = QApplication::palette();
        const QPalette after = ThemePalette(name);
        QApplication::setPalette(after);
        // Open editors switch with the theme, not only the ones opened after it.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* memo = qobject_cast<TSynMemo*>(w))
                followPalette(memo, before, after);
    }
    // The action is looked up among the main form's commands first and through FindAction second.
    // Finding neither is no error; the theme is switched all the same.
    if (QAction* a = m_commands.action(QStringLiteral("TSB_Theme_") + name))
        a->setChecked(true);
    else if (QAction* item = FindAction(QStringLiteral("TSB_Theme_") + name))
        item->setChecked(true);
    // Comes last because it reads m_theme and lays explicit palettes over the application palette
    // set above.
    TBXSwitcherThemeChange();
    return true;
}

// Gives toolbars, menu bars and panels the dock colour of the current theme. Their palettes are
// set explicitly and no longer follow the application palette in those roles, so this has to run
// again after each theme switch.
void TMainForm::TBXSwitcherThemeChange() {
    const QColor dock = ThemeDockColour(m_theme);
    const QColor text = ThemePalette(m_theme).color(QPalette::WindowText);
    const QPalette barPalette = rolePalette({{QPalette::Window, dock}, {QPalette::Button, dock}});
    const QPalette facePalette = ThemePalette(m_theme);
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        // Every window of the program: the main window, dialogs and floating panels.
        QList<QWidget*> bars;
        for (QToolBar* t : w->findChildren<QToolBar*>())
            bars << t;
        for (QMenuBar* m : w->findChildren<QMenuBar*>())
            bars << m;
        // findChildren does not return the widget it is called on, so a toolbar that is itself a
        // top-level window is added here.
        if (auto* t = qobject_cast<QToolBar*>(w))
            bars << t;
        for (QWidget* b : bars) {
            b->setPalette(barPalette);
            // Without automatic filling a widget may leave its background to its parent, and the
            // Window colour set above would not show.
            b->setAutoFillBackground(true);
        }
        QList<QDockWidget*> docks = w->findChildren<QDockWidget*>();
        // A floating panel is a window of its own and still a child of the main window, so it can
        // be visited twice. Both visits set the same palettes.
        if (auto* d = qobject_cast<QDockWidget*>(w))
            docks << d;
        for (QDockWidget* d : docks) {
            d->setPalette(rolePalette({{QPalette::Window, dock}, {QPalette::WindowText, text}}));
            d->setAutoFillBackground(true);
            // The panel's content keeps the faces of the theme; only its frame and title take the colour.
            if (QWidget* content = d->widget())
                content->setPalette(rolePalette({{QPalette::Window, facePalette.color(QPalette::Window)}}));
        }
    }
}

// ---- Toolbar and panel positions -------------------------------------------------------------------

QList<TBarPlacement> TMainForm::BarPlacements() const {
    // Toolbars come first, area by area, then the panels. In each area the hidden and floating
    // bars are appended before the docked visible ones; every entry carries its own line and
    // order, so readers need not rely on the list's sequence.
    QList<TBarPlacement> out;
    // Toolbars: lines by their distance from the window's edge, order along the line.
    QList<QToolBar*> bars;
    // The object name is the key of a bar's stored position, so bars without a name are left out.
    // Toolbars nested inside other widgets are not part of the window's layout and are not
    // searched.
    for (QToolBar* t : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!t->objectName().isEmpty())
            bars << t;
    for (int area = TBarPlacement::Top; area <= TBarPlacement::Right; ++area) {
        QList<QToolBar*> inArea;
        for (QToolBar* t : bars)
            if (areaOf(toolBarArea(t)) == area)
                inArea << t;
        const bool horizontal = area == TBarPlacement::Top || area == TBarPlacement::Bottom;
        // Distinct line coordinates of the shown bars.
        QList<int> lines;
        for (QToolBar* t : inArea)
            if (!t->isHidden() && !t->isFloating()) {
                const int c = horizontal ? t->y() : t->x();
                if (!lines.contains(c))
                    lines << c;
            }
        std::sort(lines.begin(), lines.end());
        QList<TBarPlacement> shown;
        for (QToolBar* t : inArea) {
            TBarPlacement p;
            p.name = t->objectName();
            p.area = area;
            p.visible = !t->isHidden();
            p.floating = t->isFloating();
            if (p.floating) {
                p.left = t->x();
                p.top = t->y();
            }
            if (p.visible && !p.floating) {
                p.line = int(lines.indexOf(horizontal ? t->y() : t->x()));
                p.order = horizontal ? t->x() : t->y(); // made a rank below
                shown << p;
            } else {
                const auto slot = m_barSlots.value(p.name, qMakePair(0, int(out.size())));
                p.line = slot.first;
                p.order = slot.second;
                out << p;
            }
        }
        // Ranks along each line, so stored orders are small and independent of pixel positions.
        std::stable_sort(shown.begin(), shown.end(), [](const TBarPlacement& a, const TBarPlacement& b) {
            return a.line != b.line ? a.line < b.line : a.order < b.order;
        });
        int rank = 0, line = -1;
        for (TBarPlacement& p : shown) {
            if (p.line != line) {
                line = p.line;
                rank = 0;
            }
            p.order = rank++;
            out << p;
        }
    }
    // Panels.
    int order = 0;
    // Either panel may not exist, in which case it is skipped and takes no order number.
    for (QDockWidget* d : {m_taskPanel.data(), m_inspector.data()}) {
        if (!d)
            continue;
        TBarPlacement p;
        p.name = d->objectName();
        p.area = areaOf(dockWidgetArea(d));
        p.visible = !d->isHidden();
        p.floating = d->isFloating();
        if (p.floating) {
            p.left = d->x();
            p.top = d->y();
        }
        p.order = order++;
        out << p;
    }
    return out;
}

void TMainForm::SaveToolBarPositions(TIniStream& store) const {
    for (const TBarPlacement& p : BarPlacements())
        WriteBarPlacement(store, p);
}

// Puts back the bars and panels that have a stored position; those without one stay where they
// are. The stored bars are first all taken out of the layout and then added in sorted order, since
// the order of adding decides the lines and the sequence along them.
void TMainForm::LoadToolBarPositions(const TIniStream& store) {
    QList<TBarPlacement> bars, docks;
    for (QToolBar* t : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        TBarPlacement p;
        if (!t->objectName().isEmpty() && ReadBarPlacement(store, t->objectName(), p))
            bars << p;
    }
    for (QDockWidget* d : {m_taskPanel.data(), m_inspector.data()}) {
        TBarPlacement p;
        if (d && ReadBarPlacement(store, d->objectName(), p))
            docks << p;
    }
    SortBarPlacements(bars);
    for (const TBarPlacement& p : bars)
        if (QToolBar* t = findChild<QToolBar*>(p.name, Qt::FindDirectChildrenOnly))
            removeToolBar(t);
    int area = -1, line = -1;
    for (const TBarPlacement& p : bars) {
        QToolBar* t = findChild<QToolBar*>(p.name, Qt::FindDirectChildrenOnly);
        if (!t)
            continue;
        if (p.area == area && p.line != line)
            addToolBarBreak(qtToolBarArea(p.area));
        area = p.area;
        line = p.line;
        addToolBar(qtToolBarArea(p.area), t);
        t->setVisible(p.visible);
        // Remembered for BarPlacements, which cannot measure the place of a bar that is hidden
        // when the positions are saved.
        m_barSlots.insert(p.name, qMakePair(p.line, p.order));
    }
    for (const TBarPlacement& p : docks) {
        QDockWidget* d = p.name == m_taskPanel->objectName() ? m_taskPanel.data() : m_inspector.data();
        addDockWidget(dockArea(p.area), d);
        // Floating has to be set before the move: a docked panel is placed by the window's layout,
        // and only a floating one keeps the coordinates given to it.
        d->setFloating(p.floating);
        if (p.floating)
            d->move(p.left, p.top);
        d->setVisible(p.visible);
    }
}
