/*
 * Turns static tables of definitions into the live menus, toolbars, context menus and actions of a
 * main window, and keeps them in one table keyed by lower-cased name. The constructor does all the
 * building: actions come first, then the menu bar, toolbars and popups, whose nested entries are
 * read by the recursive buildInto, and last the choice lists. Later entries find earlier objects
 * by name, so the order of these steps matters. After that, callers look objects up by name,
 * change captions, and add or clear run-time items in named groups. A separate set records which
 * actions have a handler.
 */
#include "mainwindow/ui/MainFormActions.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVarLengthArray>
#include <QWidgetAction>

#include <type_traits>

using namespace MainFormCommands;
using K = TItemKind;

namespace {

// Lower-casing makes lookups ignore case. add() stores entries under this key, so asciiKeyOf must
// give the same result for ASCII names, or find() would miss them.
QString keyOf(QAnyStringView name) {
    return name.toString().toLower();
}

// The key of an ASCII name, lower-cased into `buffer` and viewed there without a copy (the main window
// looks names up many times each time its commands are enabled anew). False for any other name.
bool asciiKeyOf(QAnyStringView name, QVarLengthArray<char16_t, 64>& buffer) {
    // For example "TSB_Parser1" fills the buffer with "tsb_parser1" and returns true. When the
    // result is false the buffer may hold the characters read before the first non-ASCII one, so
    // the caller must ignore it.
    bool ascii = true;
    buffer.clear();
    name.visit([&](auto view) {
        for (auto c : view) {
            char16_t u;
            if constexpr (std::is_same_v<decltype(c), char>)
                u = static_cast<unsigned char>(c); // a byte of UTF-8: above 127 is not ASCII
            else
                u = static_cast<char16_t>(c.unicode());
            if (u >= 0x80) {
                // This return leaves only the lambda; the flag carries the outcome out to the
                // function's own return.
                ascii = false;
                return;
            }
            buffer.append(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
    });
    return ascii;
}

// Maps each fallback icon to a picture of the current style. None has no picture and ends at
// SP_CustomBase, a value themedIcon does not ask for because it tests for None first.
QStyle::StandardPixmap stockPixmap(TStdIcon icon) {
    switch (icon) {
    case TStdIcon::FileNew:
        return QStyle::SP_FileIcon;
    case TStdIcon::FileOpen:
        return QStyle::SP_DialogOpenButton;
    case TStdIcon::Save:
        return QStyle::SP_DialogSaveButton;
    case TStdIcon::Reload:
        return QStyle::SP_BrowserReload;
    case TStdIcon::Close:
        return QStyle::SP_DialogCloseButton;
    case TStdIcon::Delete:
        return QStyle::SP_TrashIcon;
    case TStdIcon::Help:
        return QStyle::SP_DialogHelpButton;
    case TStdIcon::Info:
        return QStyle::SP_MessageBoxInformation;
    case TStdIcon::Computer:
        return QStyle::SP_ComputerIcon;
    case TStdIcon::Print:
        return QStyle::SP_DriveNetIcon;
    case TStdIcon::Up:
        return QStyle::SP_ArrowUp;
    case TStdIcon::Down:
        return QStyle::SP_ArrowDown;
    case TStdIcon::Back:
        return QStyle::SP_ArrowBack;
    case TStdIcon::Forward:
        return QStyle::SP_ArrowForward;
    case TStdIcon::Folder:
        return QStyle::SP_DirIcon;
    case TStdIcon::Connect:
        return QStyle::SP_DriveNetIcon;
    case TStdIcon::Disconnect:
        return QStyle::SP_BrowserStop;
    case TStdIcon::Apply:
        return QStyle::SP_DialogApplyButton;
    case TStdIcon::None:
        break;
    }
    return QStyle::SP_CustomBase;
}

// The theme's icon of that name; the style's stock picture when the theme has none.
QIcon themedIcon(const char* name, TStdIcon fallback, QWidget* owner) {
    QIcon icon;
    // The name may be null or empty. The icon then stays null and the fallback is tried, and with
    // the fallback None the caller gets a null icon.
    if (name && *name)
        icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull() && fallback != TStdIcon::None) {
        QStyle* style = owner ? owner->style() : QApplication::style();
        if (style)
            icon = style->standardIcon(stockPixmap(fallback), nullptr, owner);
    }
    return icon;
}

void addTo(QWidget* host, QAction* action) {
    host->addAction(action);
}

// A widget in a toolbar stands there as the toolbar's own action; in a menu a widget action carries it.
QAction* addWidgetTo(QWidget* host, QToolBar* hostBar, QWidget* widget, QObject* owner) {
    if (hostBar)
        return hostBar->addWidget(widget);
    // The widget action takes ownership of the widget and itself belongs to `owner`.
    auto* wa = new QWidgetAction(owner);
    wa->setDefaultWidget(widget);
    addTo(host, wa);
    return wa;
}

} // namespace

// The order is a requirement. Menu entries look up catalogue actions by name, toolbar switches can
// join only a group that has already been built, and fillChoices needs its combo boxes and
// submenus in place. With a null owner nothing is built, and the lookups by name return null.
TMainFormCommands::TMainFormCommands(QMainWindow* owner) {
    if (!owner)
        return;
    buildActions(owner);
    buildMenuBar(owner);
    buildToolBars(owner);
    buildPopups(owner);
    fillChoices();
}

TMainFormCommands BuildMainFormCommands(QMainWindow* owner) {
    return TMainFormCommands(owner);
}

// Finds the entry for a name in any letter case, or null. The raw-data key only points into
// `buffer`, so it must not outlive this call; it is used for the lookup alone and is not stored.
const TMainFormCommands::TEntry* TMainFormCommands::find(QAnyStringView name) const {
    QVarLengthArray<char16_t, 64> buffer;
    const QString key =
        asciiKeyOf(name, buffer)
            ? QString::fromRawData(reinterpret_cast<const QChar*>(buffer.constData()), buffer.size())
            : keyOf(name);
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

// Registers a name and returns a blank entry for the caller to fill. A repeated name is reported,
// and the new definition then replaces the old one entirely. Callers fill the entry before they
// add another one or descend into nested items, since both insert into the same table.
TMainFormCommands::TEntry& TMainFormCommands::add(const char* name, TItemKind kind) {
    const QString key = keyOf(QLatin1StringView(name));
    if (m_entries.contains(key))
        qWarning("Main window command \"%s\" is defined twice", name);
    TEntry& entry = m_entries[key];
    entry = TEntry{};
    entry.kind = kind;
    return entry;
}

void TMainFormCommands::buildActions(QMainWindow* owner) {
    // Each catalogue action is created once, and the menu and toolbar tables later place that same
    // object wherever they name it. A change of its text, checked or enabled state therefore shows
    // in all those places.
    for (const TActionDef& def : actions()) {
        auto* a = new QAction(owner);
        a->setObjectName(QString::fromLatin1(def.name));
        a->setText(def.captionText());
        a->setToolTip(def.hintText());
        a->setStatusTip(def.hintText());
        a->setIcon(themedIcon(def.icon, def.fallback, owner));
        // An empty string means no shortcut. The pointer is read without a test, so the table must
        // not hold a null here.
        if (*def.shortcut) {
            a->setShortcut(def.keySequence());
            // Window-wide: the shortcut works whichever document window or panel of the main window
            // has the focus, but not in separate dialogs.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setCheckable(def.checkable());
        a->setChecked(def.flags & Checked);
        a->setVisible(!(def.flags & Hidden));
        a->setEnabled(!(def.flags & Disabled));
        // The rule is kept as its text tag, the same tag that actionsWithRule compares with.
        a->setProperty("enableRule", QString::fromLatin1(enableRuleTag(def.rule)));
        a->setProperty("category", QString::fromLatin1(def.category));
        // Actions that sit in no visible menu or toolbar still need a widget for their shortcut.
        owner->addAction(a);
        add(def.name, K::Action).action = a;
        m_catalogue.append(a);
    }
}

void TMainFormCommands::buildMenuBar(QMainWindow* owner) {
    m_menuBar = owner->menuBar();
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    const auto items = MainFormCommands::menuBar();
    size_t pos = 0;
    // Each pass starts at a top-level menu. buildInto starts one entry after it and returns the
    // position after the matching End: with a menu at 0, one action at 1 and End at 2, it returns
    // 3, where the next menu is expected. An entry of another kind is reported and skipped alone.
    while (pos < items.size()) {
        const TItemDef& def = items[pos];
        if (def.kind != K::Menu) {
            qWarning("Main menu: entry %zu is not a menu", pos);
            ++pos;
            continue;
        }
        auto* menu = new QMenu(def.captionText(), m_menuBar);
        menu->setObjectName(QString::fromLatin1(def.name));
        menu->menuAction()->setObjectName(QString());
        m_menuBar->addMenu(menu);
        TEntry& entry = add(def.name, K::Menu);
        entry.menu = menu;
        entry.action = menu->menuAction();
        pos = buildInto(menu, items, pos + 1, owner);
    }
}

void TMainFormCommands::buildToolBars(QMainWindow* owner) {
    const auto items = toolBars();
    size_t pos = 0;
    while (pos < items.size()) {
        const TItemDef& def = items[pos];
        if (def.kind != K::ToolBar) {
            qWarning("Toolbars: entry %zu is not a toolbar", pos);
            ++pos;
            continue;
        }
        auto* bar = new QToolBar(def.captionText(), owner);
        bar->setObjectName(QString::fromLatin1(def.name));
        owner->addToolBar(bar);
        TEntry& entry = add(def.name, K::ToolBar);
        entry.toolBar = bar;
        // Looking up a toolbar's name through action() therefore gives its show/hide switch.
        entry.action = bar->toggleViewAction();
        pos = buildInto(bar, items, pos + 1, owner);
        // The show/hide switch belongs to the toolbar; it joins the group as a built-in item, so
        // clearing the group's run-time items never deletes it.
        auto group = m_groups.find(QStringLiteral("lsbars"));
        // This works only if an earlier table has built the group. Without it the toolbar is still
        // created, but its switch is not listed there.
        if (group != m_groups.end() && group->host && group->end) {
            group->host->insertAction(group->end, bar->toggleViewAction());
            group->builtIn.append(bar->toggleViewAction());
        }
    }
}

void TMainFormCommands::buildPopups(QMainWindow* owner) {
    const auto items = popupMenus();
    size_t pos = 0;
    while (pos < items.size()) {
        const TItemDef& def = items[pos];
        if (def.kind != K::Popup) {
            qWarning("Context menus: entry %zu is not a menu", pos);
            ++pos;
            continue;
        }
        // These menus have no title and are attached to no bar; they are reached by name through
        // menu().
        auto* menu = new QMenu(owner);
        menu->setObjectName(QString::fromLatin1(def.name));
        TEntry& entry = add(def.name, K::Popup);
        entry.menu = menu;
        entry.action = menu->menuAction();
        pos = buildInto(menu, items, pos + 1, owner);
    }
}

// Creates an action for an entry that has its own text and state, unlike K::Action entries, which
// reuse one from the catalogue. The caller puts it into the host and registers it.
QAction* TMainFormCommands::makeItem(const TItemDef& def, QMainWindow* owner) {
    auto* a = new QAction(def.captionText(), owner);
    a->setObjectName(QString::fromLatin1(def.name));
    a->setIcon(themedIcon(def.icon, TStdIcon::None, owner));
    if (def.flags & Bold) {
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
    }
    if (def.kind == K::CheckItem || def.kind == K::RadioItem) {
        a->setCheckable(true);
        a->setChecked(def.flags & Checked);
    }
    if (def.kind == K::RadioItem) {
        const QString groupKey = keyOf(QLatin1StringView(def.ref));
        // Radio items with the same `ref` share one action group, created by the first of them.
        // Only that first item's OptionalGroup flag decides whether the checked item may be
        // unchecked again; the flag on later items has no effect.
        QPointer<QActionGroup>& group = m_actionGroups[groupKey];
        if (!group) {
            group = new QActionGroup(owner);
            group->setObjectName(QString::fromLatin1(def.ref));
            group->setExclusionPolicy((def.flags & OptionalGroup)
                                          ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                          : QActionGroup::ExclusionPolicy::Exclusive);
        }
        group->addAction(a);
    }
    a->setVisible(!(def.flags & Hidden));
    a->setEnabled(!(def.flags & Disabled));
    return a;
}

// Reads entries from `pos` into `host` until the End of this level, and returns the position after
// it, or the table's size if no End comes. Nested kinds call it again: for a submenu at 3 with one
// item at 4 and End at 5, the inner call starts at 4 and returns 6, where the outer loop goes on.
// Each case must move `pos` forward, or the loop would not finish.
size_t TMainFormCommands::buildInto(QWidget* host, std::span<const TItemDef> items, size_t pos,
                                    QMainWindow* owner) {
    auto* hostMenu = qobject_cast<QMenu*>(host);
    auto* hostBar = qobject_cast<QToolBar*>(host);
    while (pos < items.size()) {
        const TItemDef& def = items[pos];
        switch (def.kind) {
        case K::End:
            return pos + 1;
        case K::Action: {
            const TEntry* e = find(QLatin1StringView(def.name));
            // The kind is tested as well, because the same table also holds menus, toolbars and
            // items, which must be placed through a Ref entry instead.
            if (e && e->kind == K::Action && e->action)
                addTo(host, e->action);
            else
                qWarning("Menu entry names the unknown action \"%s\"", def.name);
            ++pos;
            break;
        }
        case K::Ref: {
            const TEntry* e = find(QLatin1StringView(def.name));
            // A Ref can point to anything already registered: an entry with a menu gives the
            // menu's own action, any other the stored action. Since lookup happens now, the target
            // must come earlier in the build order.
            QAction* a = e ? (e->menu ? e->menu->menuAction() : e->action.data()) : nullptr;
            if (!a) {
                qWarning("Menu entry refers to \"%s\", which is not built yet", def.name);
            } else {
                addTo(host, a);
                if (hostBar && e->menu)
                    if (auto* b = qobject_cast<QToolButton*>(hostBar->widgetForAction(a)))
                        b->setPopupMode(QToolButton::InstantPopup);
            }
            ++pos;
            break;
        }
        case K::Separator:
            if (hostMenu)
                hostMenu->addSeparator();
            else if (hostBar)
                hostBar->addSeparator();
            ++pos;
            break;
        case K::Item:
        case K::CheckItem:
        case K::RadioItem: {
            QAction* a = makeItem(def, owner);
            addTo(host, a);
            add(def.name, def.kind).action = a;
            ++pos;
            break;
        }
        case K::Label: {
            TEntry& entry = add(def.name, K::Label);
            // A space on each side keeps the text clear of its neighbours, so "Style" becomes "
            // Style ". setItemCaption adds the same padding when the caption changes.
            const QString caption = QLatin1Char(' ') + def.captionText() + QLatin1Char(' ');
            if (hostBar) {
                auto* label = new QLabel(caption, hostBar);
                label->setObjectName(QString::fromLatin1(def.name));
                entry.widget = label;
                entry.action = hostBar->addWidget(label);
            } else {
                QAction* a = makeItem(def, owner);
                a->setText(caption);
                addTo(host, a);
                entry.action = a;
            }
            ++pos;
            break;
        }
        case K::ComboBox: {
            auto* box = new QComboBox(host);
            box->setObjectName(QString::fromLatin1(def.name));
            // The box is still empty here. Boxes such as Box_Highlighter get their entries later
            // in fillChoices, and this policy lets the width follow them.
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            TEntry& entry = add(def.name, K::ComboBox);
            entry.widget = box;
            entry.action = addWidgetTo(host, hostBar, box, owner);
            ++pos;
            break;
        }
        case K::SpinEdit: {
            // A caption and a number field side by side, in a toolbar or inside a menu.
            auto* box = new QWidget(host);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(4, 1, 4, 1);
            auto* label = new QLabel(def.captionText(), box);
            auto* spin = new QSpinBox(box);
            spin->setObjectName(QString::fromLatin1(def.name));
            // `ref` holds minimum, maximum and start value, as in "1,500,200". The range is set
            // first because setValue clamps to the current range: under the default 0 to 99 the
            // 200 would become 99. With any other number of parts the spin box keeps its defaults.
            const QList<QByteArray> range = QByteArray(def.ref).split(',');
            if (range.size() == 3) {
                spin->setRange(range[0].toInt(), range[1].toInt());
                spin->setValue(range[2].toInt());
            }
            label->setBuddy(spin);
            layout->addWidget(label);
            layout->addWidget(spin, 1);
            TEntry& entry = add(def.name, K::SpinEdit);
            // The entry points to the spin box itself so that spinBox() finds it, while its action
            // carries the whole box with the caption.
            entry.widget = spin;
            entry.label = label;
            entry.action = addWidgetTo(host, hostBar, box, owner);
            ++pos;
            break;
        }
        case K::Group: {
            // Built-in members stand in the menu first; the invisible marker after them is where
            // run-time items are inserted.
            const qsizetype before = host->actions().size();
            const size_t next = buildInto(host, items, pos + 1, owner);
            QList<QPointer<QAction>> builtIn;
            for (QAction* a : host->actions().mid(before))
                builtIn.append(a);
            auto* end = new QAction(owner);
            end->setVisible(false);
            addTo(host, end);
            // Fetched only after the nested build, which can insert groups of its own into the
            // same table.
            TGroup& group = m_groups[keyOf(QLatin1StringView(def.name))];
            group.host = host;
            group.end = end;
            group.builtIn = builtIn;
            pos = next;
            break;
        }
        // A Menu entry below the top level is treated as a submenu and registered as one.
        case K::Menu:
        case K::Submenu: {
            if (!hostMenu) {
                qWarning("Submenu \"%s\" outside a menu", def.name);
                // The entries up to the matching End are placed directly in the host.
                pos = buildInto(host, items, pos + 1, owner); // keep the table's nesting in step
                break;
            }
            auto* menu = new QMenu(def.captionText(), hostMenu);
            menu->setObjectName(QString::fromLatin1(def.name));
            menu->setIcon(themedIcon(def.icon, TStdIcon::None, owner));
            hostMenu->addMenu(menu);
            menu->menuAction()->setVisible(!(def.flags & Hidden));
            menu->menuAction()->setEnabled(!(def.flags & Disabled));
            TEntry& entry = add(def.name, K::Submenu);
            entry.menu = menu;
            entry.action = menu->menuAction();
            pos = buildInto(menu, items, pos + 1, owner);
            break;
        }
        case K::DropDown: {
            // The button's face either is a catalogue action (Undo, Redo: `name` is the drop-down
            // menu) or an item of its own (New, Open, Save), whose drop-down menu is name + "Popup".
            const bool actionFace = *def.ref;
            QAction* face = nullptr;
            QString menuName;
            if (actionFace) {
                const TEntry* e = find(QLatin1StringView(def.ref));
                face = e ? e->action.data() : nullptr;
                menuName = QString::fromLatin1(def.name);
            } else {
                face = makeItem(def, owner);
                menuName = QString::fromLatin1(def.name) + QStringLiteral("Popup");
            }
            auto* menu = new QMenu(owner);
            menu->setObjectName(menuName);
            auto* button = new QToolButton(host);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            if (face)
                button->setDefaultAction(face);
            button->setMenu(menu);
            QAction* holder = nullptr;
            // A toolbar keeps the buttons it creates itself in step with its style and icon size,
            // but not a button added as a widget, so these signals are passed on by hand.
            if (hostBar) {
                button->setToolButtonStyle(hostBar->toolButtonStyle());
                QObject::connect(hostBar, &QToolBar::toolButtonStyleChanged, button,
                                 &QToolButton::setToolButtonStyle);
                QObject::connect(hostBar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
                holder = hostBar->addWidget(button);
            }
            if (actionFace) {
                TEntry& entry = add(def.name, K::DropDown);
                entry.menu = menu;
                entry.widget = button;
                entry.action = holder;
            } else {
                TEntry& entry = add(def.name, K::DropDown);
                entry.action = face;
                entry.widget = button;
                // The first entry is complete by now, as this call adds another one. The temporary
                // Latin-1 text lives until the statement ends, which is enough because add()
                // builds its own key from it.
                add(menuName.toLatin1().constData(), K::Popup).menu = menu;
            }
            pos = buildInto(menu, items, pos + 1, owner);
            break;
        }
        case K::ToolBar:
        case K::Popup:
            qWarning("\"%s\" may only stand at the top of its table", def.name);
            // The contents are still read into the host, so that the misplaced entry's End is not
            // taken for the End of the level around it.
            pos = buildInto(host, items, pos + 1, owner);
            break;
        }
    }
    return pos;
}

void TMainFormCommands::fillChoices() {
    // The highlighter and parser submenus mirror the two toolbar boxes: one radio item per box entry,
    // named after the box ("TSB_Highlighter" + index), its index as data.
    struct Choice {
        const char* box;
        const char* submenu;
        const char* prefix;
        std::span<const char* const> captions;
        QString none;
    };
    const Choice choices[] = {
        {"Box_Highlighter", "TBHighlighterSubmenu", "TSB_Highlighter", highlighterCaptions(),
         noHighlighterCaption()},
        {"Box_Parser", "TBParserSubmenu", "TSB_Parser", parserCaptions(), noParserCaption()},
    };
    for (const Choice& c : choices) {
        QComboBox* box = comboBox(QLatin1StringView(c.box));
        QMenu* sub = menu(QLatin1StringView(c.submenu));
        // If either the box or the submenu was not built, both are left without entries and the
        // other pair is still filled.
        if (!box || !sub)
            continue;
        auto* group = new QActionGroup(sub);
        group->setObjectName(QString::fromLatin1(c.prefix));
        m_actionGroups.insert(keyOf(QLatin1StringView(c.prefix)), group);
        for (size_t i = 0; i < c.captions.size(); ++i) {
            const QString caption = QString::fromUtf8(c.captions[i]);
            box->addItem(caption);
            // Index i means the same choice in both places: box entry 2 matches the item
            // "TSB_Parser2" with data 2. Only the text of item 0 differs, as the submenu shows
            // `none` where the box shows its first caption.
            auto* item = new QAction(i == 0 ? c.none : caption, sub);
            item->setObjectName(QString::fromLatin1(c.prefix) + QString::number(i));
            item->setData(static_cast<int>(i));
            item->setCheckable(true);
            group->addAction(item);
            sub->addAction(item);
            TEntry& entry = m_entries[keyOf(item->objectName())];
            entry.kind = K::RadioItem;
            entry.action = item;
        }
        // Box and submenu both start at choice 0, so they agree before anything is selected.
        box->setCurrentIndex(0);
        if (!group->actions().isEmpty())
            group->actions().constFirst()->setChecked(true);
    }
}

// The result depends on the kind of entry: a menu gives its menu action, a toolbar its show/hide
// switch, a box the action that carries it. The "Popup" menu of a drop-down has only a menu, so
// the result for it is null.
QAction* TMainFormCommands::action(QAnyStringView name) const {
    const TEntry* e = find(name);
    return e ? e->action.data() : nullptr;
}

QMenu* TMainFormCommands::menu(QAnyStringView name) const {
    const TEntry* e = find(name);
    return e ? e->menu.data() : nullptr;
}

QToolBar* TMainFormCommands::toolBar(QAnyStringView name) const {
    const TEntry* e = find(name);
    return e ? e->toolBar.data() : nullptr;
}

QWidget* TMainFormCommands::widget(QAnyStringView name) const {
    const TEntry* e = find(name);
    return e ? e->widget.data() : nullptr;
}

// Null for an unknown name as well as for a widget of another class, since qobject_cast accepts
// null.
QComboBox* TMainFormCommands::comboBox(QAnyStringView name) const {
    return qobject_cast<QComboBox*>(widget(name));
}

QSpinBox* TMainFormCommands::spinBox(QAnyStringView name) const {
    return qobject_cast<QSpinBox*>(widget(name));
}

// Groups have a table of their own, keyed by the `ref` of radio items or by the prefixes in
// fillChoices, so find() does not see them.
QActionGroup* TMainFormCommands::actionGroup(QAnyStringView name) const {
    return m_actionGroups.value(keyOf(name)).data();
}

// Tells whether the name was registered, which does not mean that the object behind it still
// exists.
bool TMainFormCommands::contains(QAnyStringView name) const {
    return find(name) != nullptr;
}

QList<QAction*> TMainFormCommands::catalogueActions() const {
    QList<QAction*> out;
    for (const auto& a : m_catalogue)
        if (a)
            out.append(a);
    return out;
}

QList<QAction*> TMainFormCommands::actionsWithRule(TEnableRule rule) const {
    QList<QAction*> out;
    const QString tag = QString::fromLatin1(enableRuleTag(rule));
    for (const auto& a : m_catalogue)
        if (a && a->property("enableRule").toString() == tag)
            out.append(a);
    return out;
}

// Inserting before the hidden marker puts the item after the built-in ones and after earlier
// run-time items, so calls for A and then B show A, B. On success the group will delete the item
// in clearGroup, so it must be allocated with new and not be deleted elsewhere without need. On
// false the caller still has to deal with it.
bool TMainFormCommands::addToGroup(QAnyStringView group, QAction* item) {
    auto it = m_groups.find(keyOf(group));
    if (it == m_groups.end() || !it->host || !it->end || !item)
        return false;
    it->host->insertAction(it->end, item);
    it->runTime.append(item);
    return true;
}

// Built-in items come first, then run-time items in the order they were added. The hidden marker
// is not included.
QList<QAction*> TMainFormCommands::groupItems(QAnyStringView group) const {
    QList<QAction*> out;
    auto it = m_groups.constFind(keyOf(group));
    if (it == m_groups.constEnd())
        return out;
    for (const auto& a : it->builtIn)
        if (a)
            out.append(a);
    for (const auto& a : it->runTime)
        if (a)
            out.append(a);
    return out;
}

void TMainFormCommands::clearGroup(QAnyStringView group) {
    auto it = m_groups.find(keyOf(group));
    if (it == m_groups.end())
        return;
    // The list is emptied before the first deletion, so code that runs while an action is being
    // destroyed already sees the group without run-time items. Deletion is immediate, so pointers
    // obtained earlier from groupItems must not be used afterwards.
    const auto items = std::exchange(it->runTime, {});
    for (const auto& a : items) {
        if (!a)
            continue;
        if (it->host)
            it->host->removeAction(a);
        delete a.data();
    }
}

// Accepts catalogue actions only; captions of menus, toolbars and other items go through
// setItemCaption.
bool TMainFormCommands::setActionCaption(QAnyStringView name, const QString& caption) {
    const TEntry* e = find(name);
    if (!e || e->kind != K::Action || !e->action)
        return false;
    e->action->setText(caption);
    return true;
}

bool TMainFormCommands::setActionHint(QAnyStringView name, const QString& hint) {
    const TEntry* e = find(name);
    if (!e || e->kind != K::Action || !e->action)
        return false;
    e->action->setToolTip(hint);
    e->action->setStatusTip(hint);
    return true;
}

// Sets the caption on whichever object shows it for that kind of entry. Returns false for an
// unknown name, a missing object, or a kind not handled here, such as catalogue actions, combo
// boxes and context menus.
bool TMainFormCommands::setItemCaption(QAnyStringView name, const QString& caption) {
    const TEntry* e = find(name);
    if (!e)
        return false;
    switch (e->kind) {
    case K::Menu:
    case K::Submenu:
        if (!e->menu)
            return false;
        e->menu->setTitle(caption);
        return true;
    case K::ToolBar:
        if (!e->toolBar)
            return false;
        // The text of the toolbar's show/hide switch follows its window title, so the entry in a
        // menu changes too.
        e->toolBar->setWindowTitle(caption);
        return true;
    case K::Label: {
        const QString padded = QLatin1Char(' ') + caption + QLatin1Char(' ');
        // A label in a toolbar is a QLabel, while one in a menu is an action without a widget, so
        // the second branch serves menus.
        if (auto* label = qobject_cast<QLabel*>(e->widget.data()))
            label->setText(padded);
        else if (e->action)
            e->action->setText(padded);
        else
            return false;
        return true;
    }
    case K::SpinEdit:
        if (!e->label)
            return false;
        e->label->setText(caption);
        return true;
    case K::Item:
    case K::CheckItem:
    case K::RadioItem:
    case K::DropDown:
        if (!e->action || (e->kind == K::DropDown && e->menu))
            return false; // a drop-down with an action face has no caption of its own
        e->action->setText(caption);
        return true;
    default:
        return false;
    }
}

namespace {
// The actions that have a handler; an action leaves the set when it is destroyed. Asked for every
// action each time the commands are enabled anew, which a property looked up by its name made slow.
// Never freed: actions may be destroyed as late as the program's static objects.
QSet<const QObject*>& handledActions() {
    static auto* handled = new QSet<const QObject*>;
    return *handled;
}
} // namespace

bool HasCommandHandler(const QAction* action) {
    return action && handledActions().contains(action);
}

void MarkCommandHandled(QAction* action) {
    // A repeated call does nothing, which keeps it to one `destroyed` connection per action.
    if (!action || handledActions().contains(action))
        return;
    handledActions().insert(action);
    // When `destroyed` is emitted the object is no longer a QAction, so only its address is used.
    // Removing it matters because a new action may later be created at the same address and would
    // otherwise count as handled.
    QObject::connect(action, &QObject::destroyed, [](QObject* gone) { handledActions().remove(gone); });
}
