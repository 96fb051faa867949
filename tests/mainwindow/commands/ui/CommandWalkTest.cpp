// Every command of the real main window, walked: an enabled entry always does something (it has a
// handler), and what is enabled is exactly what the command table's rules say for the state of the
// windows, the editor and the clipboard.
#include "MainWindowUi.h"
#include "mainwindow/MainFormEnabling.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtWidgets/qtestsupport_widgets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace MainFormCommands;

class CommandWalk : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        MainWindowUi::startProgram(root);
        MainWindowUi::answerBoxes(boxes, answers);
        QGuiApplication::clipboard()->clear();
        MainWindowUi::openMainWindow();
        QApplication::setActiveWindow(MainForm);
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm, 30000));
        settle();
    }
    void TearDown() override { MainWindowUi::closeMainWindow(); }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A text document open and current, with a selection in its focused editor.
    TlvMemo* prepareDocument() {
        if (!MainForm->ActiveSynMemo()) {
            const QString path =
                MainWindowUi::file(root, "seite.html", "<html><body>Hallo Welt</body></html>\r\n");
            MainForm->OpenAnyFile(path);
            settle();
        }
        TlvMemo* memo = MainForm->ActiveSynMemo();
        if (!memo)
            return nullptr;
        memo->setFocus();
        memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, 12ul, 17l);
        settle();
        return memo;
    }

    // What the rules say for the context the main window sees now.
    static bool ruleSays(const TActionDef& def) {
        QAction* a = MainForm->Commands().action(def.name);
        return HasCommandHandler(a) &&
               EnableRuleHolds(def.rule, QString::fromLatin1(def.name), MainForm->CurrentEnableContext());
    }

    // Every action and item with a rule is enabled exactly as its rule says; `when` names the state.
    static void expectRulesHold(const char* when) {
        const TEnableContext context = MainForm->CurrentEnableContext();
        for (const TActionDef& def : actions()) {
            QAction* a = MainForm->Commands().action(def.name);
            ASSERT_TRUE(a) << def.name;
            if (!a->isVisible())
                continue; // Qt reports a hidden action as disabled whatever its rule
            EXPECT_EQ(a->isEnabled(), ruleSays(def)) << when << ": " << def.name;
        }
        for (const TItemRule& item : itemRules()) {
            const bool on = EnableRuleHolds(item.rule, QString::fromLatin1(item.name), context);
            if (QWidget* w = MainForm->Commands().widget(item.name)) {
                EXPECT_EQ(w->isEnabled(), on) << when << ": " << item.name;
            }
            if (QMenu* m = MainForm->Commands().menu(item.name)) {
                EXPECT_EQ(m->menuAction()->isEnabled(), on) << when << ": " << item.name;
            }
        }
    }

    QString root;
    QList<TBox> boxes;
    QList<int> answers;
};

// Closes every modal window that opens while a command runs, so no command can hold the walk; the
// windows it closed are named in `seen`. A window is closed once it has shown for a few ticks (one
// closed while it is still being shown, before its modal loop runs, would leave that loop waiting);
// should a command still hang on a modal loop, the dialogs closed before get shown and closed again.
class TModalWatch {
public:
    explicit TModalWatch(QStringList& seen) : m_seen(seen) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    // Around each command.
    void Running(bool on) {
        m_running = on;
        m_ticksInCommand = 0;
    }

private:
    void tick() {
        ++m_ticksInCommand;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->isModal()) {
                m_shown.remove(w);
                continue;
            }
            if (++m_shown[w] < 3)
                continue;
            m_shown.remove(w);
            m_seen << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
            if (auto* d = qobject_cast<QDialog*>(w)) {
                m_closed << d;
                d->done(QDialog::Rejected); // also a dialog that refuses Escape
            } else {
                w->close();
            }
        }
        if (m_running && m_ticksInCommand > 100) {
            m_ticksInCommand = 0;
            for (const QPointer<QDialog>& d : std::as_const(m_closed))
                if (d && !d->isVisible() && d->isModal()) {
                    d->show();
                    d->done(QDialog::Rejected);
                }
        }
    }

    QStringList& m_seen;
    QTimer m_timer;
    QHash<QWidget*, int> m_shown;
    QList<QPointer<QDialog>> m_closed;
    bool m_running = false;
    int m_ticksInCommand = 0;
};

TEST_F(CommandWalk, EveryEnabledCommandHasAHandlerAndRunsWithoutBlocking) {
    QStringList modals;
    TModalWatch watch(modals);
    QStringList ran, enabledWithoutHandler;
    int handledActions = 0;
    for (const TActionDef& def : actions()) {
        // Closing the program comes last, when every other command has run.
        if (std::string_view(def.name) == "file_closeapp")
            continue;
        ASSERT_TRUE(prepareDocument()) << "before " << def.name;
        MainForm->UpdateCommandStates();
        QAction* a = MainForm->Commands().action(def.name);
        ASSERT_TRUE(a) << def.name;
        handledActions += HasCommandHandler(a);
        if (!a->isEnabled() || !a->isVisible())
            continue;
        if (!HasCommandHandler(a)) {
            enabledWithoutHandler << def.name;
            continue;
        }
        watch.Running(true);
        a->trigger();
        settle();
        watch.Running(false);
        ran << def.name;
    }
    EXPECT_TRUE(enabledWithoutHandler.isEmpty()) << enabledWithoutHandler.join(", ").toStdString();
    // The walk reached the commands that exist now, in the prepared state.
    EXPECT_GE(ran.size(), 20) << ran.join(", ").toStdString();
    for (const char* name : {"file_new", "file_save", "mdi_Cascade", "file_reload"})
        EXPECT_TRUE(ran.contains(name)) << name << " did not run; ran: " << ran.join(", ").toStdString();
    EXPECT_GT(handledActions, 0);

    // The items of the menus and toolbars that are no catalogue actions: an enabled one has a handler
    // too (a click handler, a check switch of its own, or a submenu that opens).
    QStringList idleItems;
    for (std::span<const TItemDef> table : {menuBar(), toolBars(), popupMenus()})
        for (const TItemDef& item : table) {
            if (item.kind != TItemKind::Item)
                continue;
            QAction* a = MainForm->Commands().action(item.name);
            if (a && a->isEnabled() && a->isVisible() && !HasCommandHandler(a) && !a->menu())
                idleItems << item.name;
        }
    EXPECT_TRUE(idleItems.isEmpty()) << idleItems.join(", ").toStdString();

    // The documents the walk changed are not saved on the way out.
    answers = QList<int>(100, IDNO);
    QAction* close = MainForm->Commands().action("file_closeapp");
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    settle();
    EXPECT_FALSE(MainForm->isVisible());
}

TEST_F(CommandWalk, EnabledIsTheRuleAfterWindowSelectionAndClipboardChanges) {
    expectRulesHold("no document");

    // An editor with a selection, then without.
    TlvMemo* first = prepareDocument();
    ASSERT_TRUE(first);
    expectRulesHold("editor with a selection");
    EXPECT_TRUE(MainForm->CurrentEnableContext().selection);
    first->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 3ul);
    settle();
    EXPECT_FALSE(MainForm->CurrentEnableContext().selection);
    expectRulesHold("editor without a selection");

    // A read-only editor.
    first->setReadOnly(true);
    MainForm->UpdateCommandStates();
    expectRulesHold("read-only editor");
    first->setReadOnly(false);

    // The clipboard: text, then nothing.
    QGuiApplication::clipboard()->setText("aus der Zwischenablage");
    settle();
    EXPECT_TRUE(MainForm->CurrentEnableContext().clipboardContent);
    expectRulesHold("text on the clipboard");
    QGuiApplication::clipboard()->clear();
    settle();
    EXPECT_FALSE(MainForm->CurrentEnableContext().clipboardContent);
    expectRulesHold("empty clipboard");

    // A picture window, a project window, and back to the editor.
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(root + "/bild.png", "PNG"));
    ASSERT_TRUE(MainForm->OpenAnyFile(root + "/bild.png"));
    settle();
    EXPECT_TRUE(MainForm->CurrentEnableContext().pictureWindow);
    expectRulesHold("picture window");

    TMDIProjectChild* project = MainForm->NewProjectChild("Webseite");
    ASSERT_TRUE(project);
    settle();
    EXPECT_TRUE(MainForm->CurrentEnableContext().projectWindow);
    expectRulesHold("project window");

    QMdiSubWindow* editorWindow = MainForm->DocumentWindows().first();
    MainForm->MDIClient()->setActiveSubWindow(editorWindow);
    settle();
    EXPECT_EQ(MainForm->ActiveSynMemo(), first);
    expectRulesHold("back to the editor");

    // Every window closed (nothing saved).
    answers = QList<int>(20, IDNO);
    MainForm->mdi_closeallExecute();
    settle();
    EXPECT_TRUE(MainForm->DocumentWindows().isEmpty());
    expectRulesHold("all windows closed");
}

// Every entry a user sees in the menus, toolbars and context menus does something: none is grey for
// want of a handler, and a submenu header that is on opens a submenu with entries. The catalogue's
// only commands without a handler are two that no menu shows: the DHTML editor, switched off in this
// version, and copying an archive to the clipboard, which would only be refused.
TEST_F(CommandWalk, EveryEntryAUserSeesWorks) {
    ASSERT_TRUE(prepareDocument());
    MainForm->UpdateCommandStates();
    QStringList unhandled;
    for (const TActionDef& def : actions())
        if (!HasCommandHandler(MainForm->Commands().action(def.name)))
            unhandled << QString::fromLatin1(def.name);
    EXPECT_EQ(unhandled, (QStringList{"file_HtmlEdit", "export_LVA_clpbrd"}));
    for (const QString& name : std::as_const(unhandled))
        EXPECT_FALSE(MainForm->Commands().action(name)->isVisible()) << name.toStdString();

    int seen = 0;
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* container, const QString& path) {
        for (QAction* a : container->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString where = path + " > " + (a->objectName().isEmpty() ? a->text() : a->objectName());
            ++seen;
            EXPECT_FALSE(a->toolTip().contains(QStringLiteral("noch nicht verfügbar")))
                << where.toStdString();
            if (QMenu* sub = a->menu()) {
                if (a->isEnabled()) {
                    const auto entries = sub->actions();
                    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                            [](QAction* e) { return e->isVisible() && !e->isSeparator(); }))
                        << where.toStdString() << " opens an empty submenu";
                }
                walk(sub, where);
                continue;
            }
            if (auto* w = qobject_cast<QWidgetAction*>(a)) {
                // A drop-down button of a toolbar: its face and its menu.
                if (auto* button = qobject_cast<QToolButton*>(w->defaultWidget()); button && button->menu()) {
                    if (QAction* face = button->defaultAction()) {
                        EXPECT_TRUE(HasCommandHandler(face)) << where.toStdString();
                    }
                    walk(button->menu(), where);
                }
                continue; // combo boxes, number fields and labels work on their own
            }
            const QByteArray name = a->objectName().toLatin1();
            if (findAction(name)) {
                EXPECT_TRUE(HasCommandHandler(a)) << where.toStdString();
            } else if (const TItemDef* item = findItem(name); item && item->kind == TItemKind::Item) {
                EXPECT_TRUE(HasCommandHandler(a)) << where.toStdString();
            }
        }
    };
    const auto menus = MainForm->Commands().menuBar()->actions();
    for (QAction* top : menus)
        if (top->menu())
            walk(top->menu(), top->menu()->objectName());
    for (std::span<const TItemDef> table : {toolBars(), popupMenus()})
        for (const TItemDef& item : table) {
            if (item.kind == TItemKind::ToolBar)
                walk(MainForm->Commands().toolBar(item.name), QString::fromLatin1(item.name));
            else if (item.kind == TItemKind::Popup)
                walk(MainForm->Commands().menu(item.name), QString::fromLatin1(item.name));
        }
    EXPECT_GT(seen, 150);

    // Word completion is switched from its menu entry, as the user does it, and the parser box shows it.
    QAction* completion = MainForm->Commands().action("opts_UseCompProposal");
    ASSERT_TRUE(completion->isEnabled());
    ASSERT_TRUE(MainForm->UseCompProposal);
    completion->trigger();
    EXPECT_FALSE(MainForm->UseCompProposal);
    EXPECT_FALSE(completion->isChecked());
    EXPECT_EQ(MainForm->Commands().comboBox("Box_Parser")->palette().color(QPalette::Text), QColor(Qt::red));
    completion->trigger();
    EXPECT_TRUE(MainForm->UseCompProposal);
    EXPECT_NE(MainForm->Commands().comboBox("Box_Parser")->palette().color(QPalette::Text), QColor(Qt::red));
}

// A command whose handler is not there yet is off and says so in its tooltip; the rest do not.
TEST_F(CommandWalk, ACommandWithoutHandlerSaysSo) {
    prepareDocument();
    MainForm->UpdateCommandStates();
    for (const TActionDef& def : actions()) {
        QAction* a = MainForm->Commands().action(def.name);
        if (HasCommandHandler(a)) {
            EXPECT_FALSE(a->toolTip().contains("noch nicht verfügbar")) << def.name;
            continue;
        }
        EXPECT_FALSE(a->isEnabled()) << def.name;
        EXPECT_TRUE(a->toolTip().endsWith(" (noch nicht verfügbar)"))
            << def.name << ": " << a->toolTip().toStdString();
    }
}

} // namespace
