#pragma once
#include "mainwindow/MainFormCommandTable.h"
#include "platform/commands/CommandNames.h"

#include <QAction>
#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>

class QActionGroup;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenuBar;
class QSpinBox;
class QToolBar;
class QWidget;

// Whether an action has a handler connected (through the command surface or a feature). An action
// without one stays disabled whatever its rule says.
bool HasCommandHandler(const QAction* action);
void MarkCommandHandled(QAction* action);

// The main window's actions, menu bar, toolbars and context menus, built from the command tables
// (mainwindow/MainFormCommandTable.h). Every action, menu, toolbar and named item carries its table
// name as objectName and can be found by that name without regard to case, so the main window wires a
// handler in one line:
//
//     commands.connect("file_open", this, &TMainForm::file_openExecute);
//
// and the language loader renames everything through setActionCaption / setActionHint /
// setItemCaption by the keys of [ActionsCaptions], [ActionsHint] and [TBItemsCaptions].
//
// The Qt objects belong to the owner window; this object only indexes them (it may be copied and
// outlive them: lookups then return null).
class TMainFormCommands {
public:
    TMainFormCommands() = default;
    // Creates every action (added to `owner`, so their shortcuts work in the whole window including the
    // MDI document windows), the menu bar, the toolbars and the context menus, fills the highlighter and
    // parser boxes and submenus, and selects index 0 in both.
    explicit TMainFormCommands(QMainWindow* owner);

    // A catalogue action, or the action of a named item (menu entry, label, drop-down face, the
    // entry of a submenu). Null for unknown names.
    QAction* action(QAnyStringView name) const;
    QMenu* menu(QAnyStringView name) const; // menus, submenus, drop-down menus, context menus
    QToolBar* toolBar(QAnyStringView name) const;
    QWidget* widget(QAnyStringView name) const; // combo boxes, spin fields, toolbar labels, drop-down buttons
    QComboBox* comboBox(QAnyStringView name) const;
    QSpinBox* spinBox(QAnyStringView name) const;
    QActionGroup* actionGroup(QAnyStringView name) const; // radio groups: LineHeight, GfxMode, WindowOrder,
                                                          // TSB_Highlighter, TSB_Parser
    QMenuBar* menuBar() const { return m_menuBar; }
    bool contains(QAnyStringView name) const;

    // Every catalogue action in table order, and those of one enabling rule.
    QList<QAction*> catalogueActions() const;
    QList<QAction*> actionsWithRule(MainFormCommands::TEnableRule rule) const;

    // Runs `slot` when the named action or item is triggered. The name is checked when the program is
    // compiled (platform/commands/CommandNames.h); a name of the table whose object was not built is a
    // fault of the command surface and stops the program at once, so every test that builds the main
    // window finds it.
    template <typename Receiver, typename Slot>
    void connect(LorvinCommands::TCommandName name, Receiver* receiver, Slot slot) const {
        QAction* a = action(QLatin1StringView(name.view().data(), qsizetype(name.view().size())));
        if (!a)
            qFatal("command %s has no action to connect to", name.c_str());
        QObject::connect(a, &QAction::triggered, receiver, slot);
        MarkCommandHandled(a);
    }
    // Runs `slot` when the named menu is about to open (the "...Popup" handlers).
    template <typename Receiver, typename Slot>
    void connectPopup(LorvinCommands::TCommandName name, Receiver* receiver, Slot slot) const {
        QMenu* m = menu(QLatin1StringView(name.view().data(), qsizetype(name.view().size())));
        if (!m)
            qFatal("menu %s does not exist", name.c_str());
        QObject::connect(m, &QMenu::aboutToShow, receiver, slot);
    }

    // Run-time lists (recent files, window list, tools, favourites, histories, toolbar switches):
    // the items of a group stand together in the menu that holds it; run-time items are appended
    // after its built-in items. The group does not take ownership; clearGroup deletes the run-time items.
    bool addToGroup(QAnyStringView group, QAction* item);
    QList<QAction*> groupItems(QAnyStringView group) const; // built-in and run-time items, in menu order
    void clearGroup(QAnyStringView group);                  // removes the run-time items only

    // Language texts by name. setItemCaption follows the toolbar pack's rules: a label gets a blank
    // on both sides, a spin field's caption is its label. Each returns false for an unknown name.
    bool setActionCaption(QAnyStringView name, const QString& caption);
    bool setActionHint(QAnyStringView name, const QString& hint);
    bool setItemCaption(QAnyStringView name, const QString& caption);

private:
    struct TEntry {
        MainFormCommands::TItemKind kind = MainFormCommands::TItemKind::Action;
        QPointer<QAction> action;
        QPointer<QMenu> menu;
        QPointer<QToolBar> toolBar;
        QPointer<QWidget> widget; // combo box, spin box, toolbar label, drop-down button
        QPointer<QLabel> label;   // caption of a spin field
    };
    struct TGroup {
        QPointer<QWidget> host; // the menu holding the group
        QPointer<QAction> end;  // invisible marker after the group's last item
        QList<QPointer<QAction>> builtIn;
        QList<QPointer<QAction>> runTime;
    };

    const TEntry* find(QAnyStringView name) const;
    TEntry& add(const char* name, MainFormCommands::TItemKind kind);
    void buildActions(QMainWindow* owner);
    void buildMenuBar(QMainWindow* owner);
    void buildToolBars(QMainWindow* owner);
    void buildPopups(QMainWindow* owner);
    void fillChoices();
    // Builds the entries from `pos` up to the container's End into `host` (a QMenu or QToolBar);
    // returns the index after that End.
    size_t buildInto(QWidget* host, std::span<const MainFormCommands::TItemDef> items, size_t pos,
                     QMainWindow* owner);
    QAction* makeItem(const MainFormCommands::TItemDef& def, QMainWindow* owner);

    QPointer<QMenuBar> m_menuBar;
    QHash<QString, TEntry> m_entries;
    QHash<QString, TGroup> m_groups;
    QHash<QString, QPointer<QActionGroup>> m_actionGroups;
    QList<QPointer<QAction>> m_catalogue;
};

// Builds the whole command surface of `owner` (see TMainFormCommands).
TMainFormCommands BuildMainFormCommands(QMainWindow* owner);
