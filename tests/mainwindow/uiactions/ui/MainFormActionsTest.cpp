/*
 * Builds the main window's commands with BuildMainFormCommands and compares the result with the
 * tables behind actions() and actionShortcuts(). Tests work on their own Built, so an action that
 * one test triggers, renames or disables does not reach the next. Objects are looked up by name
 * through b.commands, and the outcome is then read from the Qt objects themselves: texts, menu
 * contents, check states. The last two tests also show the window and send keys through pressKey,
 * which needs an active window and a focused widget beforehand.
 */
#include "mainwindow/ui/MainFormActions.h"
#include "TestEnv.h"
#include "mainwindow/gen/CommandLanguageFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QtWidgets/qtestsupport_widgets.h>
#include <gtest/gtest.h>

#include <memory>

using namespace MainFormCommands;

// The key path of a real key press: the shortcut map sees the key first (this is what Qt's own test
// library calls; the function lives in QtGui), then the focused widget.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

// A widget that accepts the override event claims the key for itself. The call then returns false
// and the widget gets the ordinary press and release.
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods) {
    // True means that a shortcut took the key. Going on would hand the same key to the widget a
    // second time.
    if (qt_sendShortcutOverrideEvent(widget, 0, key, mods))
        return;
    // The events carry no text, so an editor sees the key but has no character to insert.
    // sendEvent delivers at once, which lets the callers read their counters directly afterwards.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(widget, &release);
}

// Member order matters: commands is initialised from window.get(), so window has to be declared
// first. Destruction runs the other way round, and commands goes while the window's objects still
// exist.
struct Built {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    TMainFormCommands commands = BuildMainFormCommands(window.get());
};

// Returns object names, not visible titles. An entry that opens a submenu yields the submenu's
// name, so the export entry in the file menu comes out as "mm_Export". Separators and hidden
// actions are left out; isVisible is the action's own flag, so the menu need not be open.
QStringList titlesOf(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator() && a->isVisible())
            out << (a->menu() ? a->menu()->objectName() : a->objectName());
    return out;
}

} // namespace

TEST(MainFormActions, EveryActionIsBuiltUnderItsNameWithItsTexts) {
    Built b;
    const QList<QAction*> all = b.commands.catalogueActions();
    // The loop below walks the table only and could not notice an extra action in the window. The
    // equal counts rule that out.
    ASSERT_EQ(all.size(), static_cast<qsizetype>(actions().size()));
    for (const TActionDef& def : actions()) {
        SCOPED_TRACE(def.name);
        QAction* a = b.commands.action(def.name);
        ASSERT_NE(a, nullptr);
        // The upper-case name must give the very same object, not merely one with equal texts.
        EXPECT_EQ(b.commands.action(QString::fromLatin1(def.name).toUpper()), a) << "lookup ignores case";
        EXPECT_EQ(a->objectName(), QString::fromLatin1(def.name));
        EXPECT_EQ(a->parent(), b.window.get());
        // Having the window as parent registers no shortcut. The action must also be in the
        // window's action list.
        EXPECT_TRUE(b.window->actions().contains(a)) << "the shortcut needs the window";
        EXPECT_EQ(a->text(), def.captionText());
        EXPECT_EQ(a->toolTip(), def.hintText());
        EXPECT_EQ(a->statusTip(), def.hintText());
        EXPECT_EQ(a->shortcut(), def.keySequence());
        EXPECT_EQ(a->isCheckable(), def.checkable());
        // The masked flag can be any bit value, so it is reduced to true or false before the
        // comparison.
        EXPECT_EQ(a->isChecked(), bool(def.flags & Checked));
        EXPECT_EQ(a->isVisible(), !(def.flags & Hidden));
        // The rule is kept on the action as text in a dynamic property, so the table's rule goes
        // through enableRuleTag first.
        EXPECT_EQ(a->property("enableRule").toString(), QString::fromLatin1(enableRuleTag(def.rule)));
    }
    // No two objects of the window answer to one name (the language loader goes by name).
    QHash<QString, QObject*> names;
    // findChildren searches the whole tree below the window, so widgets inside toolbars and
    // submenus count as well. Names beginning with "qt_" belong to Qt's own helper objects and are
    // skipped.
    for (QObject* o : b.window->findChildren<QObject*>()) {
        if (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Lookup ignores case, so names such as "TBEdit" and "tbedit" would clash. Lower-casing
        // the key makes the check equally strict.
        const QString key = o->objectName().toLower();
        EXPECT_FALSE(names.contains(key)) << qPrintable(o->objectName()) << " is used twice";
        names.insert(key, o);
    }
    // The count is fixed here, so giving another action the Children rule means changing this
    // number too.
    EXPECT_EQ(b.commands.actionsWithRule(TEnableRule::Children).size(), 8);
    EXPECT_EQ(b.commands.action("no_such_action"), nullptr);
}

TEST(MainFormActions, MenuBarToolbarsAndPopupsFollowTheTables) {
    Built b;
    QStringList top;
    // Each entry of the menu bar must open a menu, as its menu pointer is used without a check.
    for (QAction* a : b.window->menuBar()->actions())
        top << a->menu()->objectName();
    // The lists are compared in order, so moving a top-level menu fails here as well as renaming
    // one.
    EXPECT_EQ(top, (QStringList{"mm_File", "mm_Edit", "mm_View", "mm_Editor", "mm_Extras", "mm_Tools",
                                "mm_Agent", "mm_Options", "mm_Window", "mm_Help"}));
    // Before a language file is applied, the titles are the built-in German ones with their
    // mnemonic mark.
    EXPECT_EQ(b.commands.menu("mm_Edit")->title(), QStringLiteral("&Bearbeiten"));

    // A submenu sits in its parent, and an action shared by menu and toolbar is one object.
    QMenu* file = b.commands.menu("mm_File");
    EXPECT_TRUE(titlesOf(file->actions()).contains(QStringLiteral("mm_Export")));
    // titlesOf drops hidden entries and separators, so the 13 below counts what a user would see
    // in the submenu.
    const QStringList exports = titlesOf(b.commands.menu("mm_Export")->actions());
    EXPECT_EQ(exports.first(), QStringLiteral("export_GFX"));
    EXPECT_EQ(exports.size(), 13);
    EXPECT_FALSE(exports.contains(QStringLiteral("export_LVA_clpbrd")));
    QAction* save = b.commands.action("file_save");
    // associatedObjects names the widgets an action was added to. If the menu held a copy instead,
    // the file menu would be missing here.
    EXPECT_TRUE(save->associatedObjects().contains(file));

    QStringList bars;
    for (QToolBar* t : b.window->findChildren<QToolBar*>())
        bars << t->objectName();
    // findChildren follows the object tree, so sorting keeps the order of construction out of the
    // comparison.
    bars.sort();
    EXPECT_EQ(bars, (QStringList{"TBEdit", "TBEditor", "TBExtras", "TBFile"}));
    EXPECT_EQ(b.window->toolBarArea(b.commands.toolBar("TBFile")), Qt::TopToolBarArea);
    EXPECT_EQ(b.commands.groupItems("lsBars").size(), 4) << "one show/hide switch per toolbar";
    b.commands.clearGroup("lsBars");
    // This has to hold before first() is called on the group in the next check.
    ASSERT_EQ(b.commands.groupItems("lsBars").size(), 4) << "the toolbars' own switches stay";
    EXPECT_EQ(b.commands.groupItems("lsBars").first(), b.commands.toolBar("TBFile")->toggleViewAction());
    EXPECT_TRUE(b.commands.menu("mm_View_Bars")
                    ->actions()
                    .contains(b.commands.toolBar("TBEdit")->toggleViewAction()));

    // These menus are looked up by name because they do not hang in the menu bar list checked
    // above.
    for (const char* popup :
         {"Syn_Pop", "TabSheetPopup", "GfxPopup", "FolderFavPop", "TBFtpPopup", "AssistantPopup"}) {
        QMenu* m = b.commands.menu(popup);
        ASSERT_NE(m, nullptr) << popup;
        EXPECT_FALSE(m->actions().isEmpty()) << popup;
    }
    // The editor pop-up shows the editor menu's submenus, not copies of them.
    EXPECT_TRUE(
        b.commands.menu("Syn_Pop")->actions().contains(b.commands.menu("SynMemoClrSubItem")->menuAction()));
    // The preview submenu starts disabled, in the View menu and as a toolbar button alike.
    QAction* preview = b.commands.menu("TBLinkedSubMenu")->menuAction();
    // A submenu is represented by one menuAction wherever it is shown. Its enabled state therefore
    // applies to the menu entry and to the toolbar button together.
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_TRUE(b.commands.toolBar("TBExtras")->actions().contains(preview));
}

TEST(MainFormActions, HighlighterAndParserChoicesMirrorTheBoxes) {
    Built b;
    // A row holds the combo box, its submenu, the prefix of the item names, the number of entries
    // and the text of the first item. Item 3 of the parser row, for example, is named
    // "TSB_Parser3", carries 3 as its data and shows the box's text at index 3.
    const std::tuple<const char*, const char*, const char*, qsizetype, QString> cases[] = {
        {"Box_Highlighter", "TBHighlighterSubmenu", "TSB_Highlighter", 15,
         QStringLiteral("kein Highlighter")},
        {"Box_Parser", "TBParserSubmenu", "TSB_Parser", 8, QStringLiteral("kein Parser")},
    };
    for (const auto& [boxName, subName, prefix, count, none] : cases) {
        SCOPED_TRACE(boxName);
        QComboBox* box = b.commands.comboBox(boxName);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->count(), count);
        EXPECT_EQ(box->currentIndex(), 0);
        const QList<QAction*> items = b.commands.menu(subName)->actions();
        ASSERT_EQ(items.size(), count);
        EXPECT_EQ(items[0]->text(), none);
        EXPECT_TRUE(items[0]->isChecked());
        for (qsizetype i = 0; i < count; ++i) {
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(prefix) + QString::number(i));
            EXPECT_EQ(items[i]->data().toInt(), i);
            // Item 0 has a menu text of its own, checked above against the row's last field, so it
            // is not compared with the box.
            if (i > 0) {
                EXPECT_EQ(items[i]->text(), box->itemText(i));
            }
        }
        QActionGroup* group = b.commands.actionGroup(prefix);
        ASSERT_NE(group, nullptr);
        // Triggering item 3 must take the check mark from item 0, which shows that the group is
        // exclusive. Both rows have more than four entries, so the index exists.
        items[3]->trigger();
        EXPECT_EQ(group->checkedAction(), items[3]);
        EXPECT_FALSE(items[0]->isChecked());
    }
    EXPECT_EQ(b.commands.comboBox("Box_Highlighter")->itemText(11), QStringLiteral("PHP ohne HTML"));
}

TEST(MainFormActions, ConnectWiresHandlersByName) {
    // The names are checked when the test is compiled: "file_opn" would not compile
    // (platform/commands/CommandNames.h). What connect finds at run time is the object of that name.
    Built b;
    // Two connections share the first counter: the action file_open and the button TBXComboNew.
    // One trigger and one click make the 2 expected below.
    int opened = 0, popups = 0;
    QObject receiver;
    EXPECT_FALSE(HasCommandHandler(b.commands.action("file_open")));
    b.commands.connect("file_open", &receiver, [&] { ++opened; });
    b.commands.connect("TBXComboNew", &receiver, [&] { ++opened; });
    b.commands.connectPopup("mm_File", &receiver, [&] { ++popups; });
    EXPECT_TRUE(HasCommandHandler(b.commands.action("file_open")));
    EXPECT_TRUE(HasCommandHandler(b.commands.action("TBXComboNew")));
    // Another action serves as the control: connecting by name must not mark its neighbours as
    // handled.
    EXPECT_FALSE(HasCommandHandler(b.commands.action("file_save")));
    b.commands.action("file_open")->trigger();
    qobject_cast<QToolButton*>(b.commands.widget("TBXComboNew"))->click();
    EXPECT_EQ(opened, 2);
    // The signal is emitted by hand, so no menu has to open on the screen.
    emit b.commands.menu("mm_File")->aboutToShow();
    EXPECT_EQ(popups, 1);

    bool checked = false;
    // This handler takes the new check state. The action must start unchecked for one trigger to
    // deliver true.
    b.commands.connect("view_WordWrap", &receiver, [&](bool on) { checked = on; });
    b.commands.action("view_WordWrap")->trigger();
    EXPECT_TRUE(checked);
}

// A name of the table whose object is not of the kind asked for (an action is no menu) is a fault
// of the wiring: the program stops at once instead of leaving a command without its handler.
TEST(MainFormActionsDeathTest, ConnectingToAMissingObjectStopsTheProgram) {
    // The threadsafe style runs the test binary again for the death check instead of only forking
    // a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The window is built inside the statement, so it exists only in the child process. The text
    // is matched against what the child writes to its error output.
    EXPECT_DEATH(
        {
            Built b;
            QObject receiver;
            b.commands.connectPopup("file_open", &receiver, [] {});
        },
        "menu file_open does not exist");
}

TEST(MainFormActions, DropDownButtonsCarryTheirMenus) {
    Built b;
    // widget() is not specific to buttons. The cast gives null for another class, and the
    // assertion then ends the test before the pointer is used.
    auto* button = qobject_cast<QToolButton*>(b.commands.widget("TBXComboSave"));
    ASSERT_NE(button, nullptr);
    // In this mode a click on the button triggers the default action, while the arrow beside it
    // opens the menu.
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->defaultAction(), b.commands.action("TBXComboSave"));
    ASSERT_EQ(button->menu(), b.commands.menu("TBXComboSavePopup"));
    EXPECT_EQ(titlesOf(button->menu()->actions()),
              (QStringList{"file_save", "file_saveas", "file_saveproject", "file_saveall"}));

    auto* undo = qobject_cast<QToolButton*>(b.commands.widget("UndoPop"));
    ASSERT_NE(undo, nullptr);
    // The default action has a different name from the button: UndoPop triggers ed_Undo, while its
    // menu is found under the button's own name.
    EXPECT_EQ(undo->defaultAction(), b.commands.action("ed_Undo"));
    EXPECT_EQ(undo->menu(), b.commands.menu("UndoPop"));
}

TEST(MainFormActions, RunTimeGroupsFillBetweenTheirNeighbours) {
    Built b;
    QMenu* recent = b.commands.menu("mm_File_RecentFiles");
    auto* first = new QAction(QStringLiteral("/tmp/a.html"), recent);
    auto* second = new QAction(QStringLiteral("/tmp/b.css"), recent);
    // QPointer becomes null when its object is destroyed. It is read right after clearGroup with
    // no event loop in between, so a deferred deletion would not pass.
    QPointer<QAction> watch = first;
    ASSERT_TRUE(b.commands.addToGroup("MRUFileList", first));
    ASSERT_TRUE(b.commands.addToGroup("mrufilelist", second));
    // A refused action is not taken over by the group. It stays a child of the menu and is deleted
    // together with it.
    EXPECT_FALSE(b.commands.addToGroup("NoSuchGroup", new QAction(recent)));
    QList<QAction*> shown;
    for (QAction* a : recent->actions())
        if (a->isVisible())
            shown << a;
    // Separators are kept in this list, unlike in titlesOf. The size is asserted first because the
    // checks below index up to 3.
    ASSERT_GE(shown.size(), 5);
    EXPECT_EQ(shown[0], first);
    EXPECT_EQ(shown[1], second);
    EXPECT_TRUE(shown[2]->isSeparator());
    EXPECT_EQ(shown[3], b.commands.action("ma_OpenAllFiles"));

    b.commands.clearGroup("MRUFileList");
    EXPECT_TRUE(watch.isNull()) << "run-time items are deleted";
    EXPECT_TRUE(b.commands.groupItems("MRUFileList").isEmpty());

    // A group with built-in items keeps them when cleared.
    const QList<QAction*> windowsTools = b.commands.groupItems("lsWindowsTools");
    ASSERT_EQ(windowsTools.size(), 2);
    EXPECT_EQ(windowsTools[0]->objectName(), QStringLiteral("mm_Tools_Notepad"));
    b.commands.addToGroup("lsWindowsTools", new QAction(QStringLiteral("x"), b.window.get()));
    b.commands.clearGroup("lsWindowsTools");
    // The lists hold pointers, so equality means that the same objects survived, not rebuilt ones
    // with the same names.
    EXPECT_EQ(b.commands.groupItems("lsWindowsTools"), windowsTools);
    const QList<QAction*> toolsMenu = b.commands.menu("mm_Tools")->actions();
    // The group begins directly beneath its heading: its first item has the index of the label
    // plus one.
    EXPECT_EQ(toolsMenu.indexOf(windowsTools[0]), toolsMenu.indexOf(b.commands.action("tm_lbl_Windows")) + 1);
}

TEST(MainFormActions, ItemsTakeTheirOwnShapes) {
    Built b;
    QSpinBox* indent = b.commands.spinBox("TBXIndentEdit");
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ(indent->minimum(), 1);
    EXPECT_EQ(indent->maximum(), 25);
    EXPECT_EQ(indent->value(), 3);
    EXPECT_FALSE(b.commands.action("mm_Options_SendBackNewChilds")->isVisible());
    QActionGroup* order = b.commands.actionGroup("WindowOrder");
    ASSERT_NE(order, nullptr);
    // ExclusiveOptional allows at most one checked action and also none. The plain exclusive
    // policy would always keep one switched on.
    EXPECT_EQ(order->exclusionPolicy(), QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QAction* sendBack = b.commands.action("mm_Options_SendBackNewChilds");
    sendBack->trigger();
    sendBack->trigger();
    EXPECT_FALSE(sendBack->isChecked()) << "both window-order switches may be off";
    EXPECT_TRUE(b.commands.action("mm_Options_UseInspector")->isChecked());
    EXPECT_TRUE(b.commands.action("toggle_statbar")->isChecked());
    EXPECT_TRUE(b.commands.action("LineHeight100")->isChecked());
    EXPECT_TRUE(b.commands.action("tm_lbl_User")->font().bold());
}

TEST(MainFormActions, LanguageTextsApplyByName) {
    Built b;
    // Actions and items have separate setters, and a setter returns false for a name of the other
    // kind. A key filed in the wrong section of a language file is noticed that way.
    EXPECT_TRUE(b.commands.setActionCaption("FILE_SAVE", QStringLiteral("Save")));
    EXPECT_TRUE(b.commands.setActionHint("file_save", QStringLiteral("Save the document")));
    EXPECT_EQ(b.commands.action("file_save")->text(), QStringLiteral("Save"));
    EXPECT_EQ(b.commands.action("file_save")->statusTip(), QStringLiteral("Save the document"));
    EXPECT_FALSE(b.commands.setActionCaption("mm_File", QStringLiteral("x")))
        << "menus are items, not actions";
    EXPECT_FALSE(b.commands.setItemCaption("file_save", QStringLiteral("x"))) << "actions are not items";
    EXPECT_FALSE(b.commands.setItemCaption("UndoPop", QStringLiteral("x")));

    EXPECT_TRUE(b.commands.setItemCaption("mm_file", QStringLiteral("&File")));
    EXPECT_EQ(b.commands.menu("mm_File")->title(), QStringLiteral("&File"));
    EXPECT_TRUE(b.commands.setItemCaption("TBXLabelParser", QStringLiteral("Parser:")));
    // Toolbar labels are padded with a blank on either side, so "Parser:" is stored as " Parser:
    // ". The tab name further down gets the same padding.
    EXPECT_EQ(qobject_cast<QLabel*>(b.commands.widget("TBXLabelParser"))->text(),
              QStringLiteral(" Parser: "));
    EXPECT_TRUE(b.commands.setItemCaption("TSP_TabName", QStringLiteral("index.html")));
    EXPECT_EQ(b.commands.action("TSP_TabName")->text(), QStringLiteral(" index.html "));
    EXPECT_TRUE(b.commands.setItemCaption("TBXIndentEdit", QStringLiteral("Indent:")));
    // The spin box has no text of its own. Its caption goes to the label that shares its parent
    // widget.
    EXPECT_EQ(qobject_cast<QLabel*>(b.commands.spinBox("TBXIndentEdit")->parentWidget()->findChild<QLabel*>())
                  ->text(),
              QStringLiteral("Indent:"));
    EXPECT_TRUE(b.commands.setItemCaption("TBEditor", QStringLiteral("Editor bar")));
    // Qt copies a toolbar's window title to its show/hide switch, so the new caption appears there
    // too.
    EXPECT_EQ(b.commands.toolBar("TBEditor")->toggleViewAction()->text(), QStringLiteral("Editor bar"));

    // Every key of the shipped English file names something the window has, and takes effect.
    QString text;
    ASSERT_TRUE(
        qfCodec::readTextFile(CommandLanguageFile::path(TestEnv::sourceDir(), TLanguage::English), text));
    // The three sections belong to the three setters. EXPECT is used inside the loops, so a run
    // reports each unknown key by name instead of stopping at the first.
    const QStringList lines = qfCodec::splitLines(text);
    for (const auto& [key, value] : CommandLanguageFile::section(lines, QStringLiteral("ActionsCaptions")))
        EXPECT_TRUE(b.commands.setActionCaption(key, value)) << qPrintable(key);
    for (const auto& [key, value] : CommandLanguageFile::section(lines, QStringLiteral("ActionsHint")))
        EXPECT_TRUE(b.commands.setActionHint(key, value)) << qPrintable(key);
    for (const auto& [key, value] : CommandLanguageFile::section(lines, QStringLiteral("TBItemsCaptions")))
        EXPECT_TRUE(b.commands.setItemCaption(key, value)) << qPrintable(key);
    EXPECT_EQ(b.commands.action("file_open")->text(), QStringLiteral("Open ..."));
    EXPECT_EQ(b.commands.menu("mm_Window")->title(), QStringLiteral("&Window"));
}

// Shortcuts reach their actions while the focus is in a document window of the MDI area, and only
// enabled actions take the key.
TEST(MainFormActions, ShortcutsWorkInsideDocumentWindows) {
    Built b;
    // The window takes over the area, and the area takes over the editor's subwindow, so neither
    // is deleted here.
    auto* area = new QMdiArea;
    b.window->setCentralWidget(area);
    auto* editor = new QPlainTextEdit;
    area->addSubWindow(editor)->show();
    b.window->resize(800, 600);
    b.window->show();
    QApplication::setActiveWindow(b.window.get());
    // Qt matches window shortcuts against the active window. Without this wait the keys below
    // could go unanswered for reasons unrelated to the actions.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.window.get()));
    editor->setFocus();
    // Focus may arrive through events, so up to 50 rounds of event processing are allowed before
    // the assertion decides.
    for (int i = 0; i < 50 && !editor->hasFocus(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(editor->hasFocus());

    int tabs = 0, prints = 0;
    QObject::connect(b.commands.action("ins_HardTab"), &QAction::triggered, [&] { ++tabs; });
    QObject::connect(b.commands.action("print_DoPrint"), &QAction::triggered, [&] { ++prints; });
    pressKey(editor, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(tabs, 1);
    // The same key is sent with the action off and then on. The later count of 1 shows that the
    // earlier 0 came from the disabled state and not from a missing shortcut.
    b.commands.action("print_DoPrint")->setEnabled(false);
    pressKey(editor, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 0);
    b.commands.action("print_DoPrint")->setEnabled(true);
    pressKey(editor, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    // A function key of the main window's key handler triggers no action.
    int any = 0;
    // The counter is attached to the whole catalogue, so a wrongly triggered action shows up
    // whichever it is.
    for (QAction* a : b.commands.catalogueActions())
        QObject::connect(a, &QAction::triggered, [&] { ++any; });
    pressKey(editor, Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(any, 0);
}

// The editor component claims the keys it binds itself before the window's shortcuts see them. With
// its bindings of the catalogue's keys dropped, the main window's commands get them again.
TEST(MainFormActions, EditorBindingsGiveWayToTheCommandShortcuts) {
    Built b;
    auto* area = new QMdiArea;
    b.window->setCentralWidget(area);
    auto* editor = new QsciScintilla;
    area->addSubWindow(editor)->show();
    b.window->resize(800, 600);
    b.window->show();
    QApplication::setActiveWindow(b.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.window.get()));
    editor->setFocus();
    for (int i = 0; i < 50 && !editor->hasFocus(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(editor->hasFocus());

    int comments = 0;
    QObject::connect(b.commands.action("edit_CommentLine"), &QAction::triggered, [&] { ++comments; });
    // Modifier and key are folded into one integer, the form in which the editor's command set
    // stores its bindings.
    const int ctrlD = QKeyCombination(Qt::ControlModifier, Qt::Key_D).toCombined();
    // Without a binding of the editor's own, the zero counted below would say nothing about who
    // gets the key first.
    ASSERT_NE(editor->standardCommands()->boundTo(ctrlD), nullptr) << "the editor binds Ctrl+D itself";
    pressKey(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(comments, 0);

    for (const QKeySequence& key : actionShortcuts()) {
        // Only the first key combination of a sequence is looked at.
        const int k = key[0].toCombined();
        // A key can sit in either slot of a command, and more than one command can hold it. Each
        // pass frees it from the command found, so the loop ends once nobody is bound to it.
        while (QsciCommand* cmd = editor->standardCommands()->boundTo(k)) {
            if (cmd->key() == k)
                cmd->setKey(0);
            if (cmd->alternateKey() == k)
                cmd->setAlternateKey(0);
        }
    }
    pressKey(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(comments, 1);
}
