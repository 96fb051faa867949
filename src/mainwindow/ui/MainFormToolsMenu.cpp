/*
 * Fills and runs the Tools menu: it turns the user's tool list, the installed desktop entries and
 * a found Java kit into actions, and starts the matching program or script on a click.
 * ConnectToolsMenuActions creates one TToolsMenu owned by the main window, which fills the groups
 * and then receives the commands of the menu and its labels. Group items carry their index as
 * action data; for the maker's programs that index also selects the command line in m_programs.
 * The maker's group must be built before the Java entry is added, because building it empties the
 * group and the table. The fold state lives in the main form's ToolsGroupExpanded, which new
 * actions read when they are created.
 */
#include "mainwindow/ui/MainFormToolsMenu.h"

#include "mainwindow/DeletionJobs.h"
#include "mainwindow/OptionLists.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/WebEngineHost.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "platform/commands/ShellServices.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/shell/qfIconStuff.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfChoosers.h"
#include "tools/ScriptingService.h"
#include "tools/toolsmenu/DesktopEntries.h"
#include "tools/toolsmenu/JavaTool.h"
#include "tools/toolsmenu/MakerTools.h"
#include "tools/toolsmenu/UserTools.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QUrl>

#include <array>
#include <memory>

namespace {

using LorvinCommands::TCommandHost;

const QString kSection = QStringLiteral("ToolsMenu");
// The group numbers 0 to 2 index this array, kLabels and TMainForm::ToolsGroupExpanded alike, so
// the three must keep the same order.
constexpr const char* kGroups[3] = {"lsUserTools", "lsQuenfordTools", "lsWindowsTools"};
constexpr LorvinCommands::TCommandName kLabels[3] = {"tm_lbl_User", "tm_lbl_Quenford", "tm_lbl_Windows"};

QString text(const char* key, const QString& builtIn) {
    return LangMessage(kSection, QString::fromLatin1(key), builtIn);
}

void inform(const QString& message) {
    ShowMessageBox(message, AppName, mb::OK | mb::ICONINFORMATION);
}

void startFailed(const QString& program) {
    ShowMessageBox(
        qfFormat(text("start_failed", QStringLiteral("Das Programm \"%s\" konnte nicht gestartet werden.")),
                 TFormatArgs{program}),
        AppName, mb::OK | mb::ICONERROR);
}

// False stands for an empty command as well as for a program that could not be started. Callers
// that name the program in an error test for an empty command first, since they read its first
// element. A detached start says nothing about how the program ends.
bool startCommand(const QStringList& command, const QString& folder = QString()) {
    return !command.isEmpty() && QProcess::startDetached(command.at(0), command.mid(1), folder);
}

// The arrow comes from the desktop's icon theme where it has one, otherwise from the widget style,
// so a label gets an arrow on desktops without those icons too.
QIcon labelIcon(bool expanded) {
    const QIcon themed = QIcon::fromTheme(expanded ? QStringLiteral("go-down") : QStringLiteral("go-next"));
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(expanded ? QStyle::SP_ArrowDown : QStyle::SP_ArrowRight);
}

class TToolsMenu;

// Lets other parts of the program start the Java run through the service registry. The service is
// held by shared pointer and can outlive the menu, so it watches the menu through a QPointer.
class TJavaToolService : public LorvinCommands::IJavaTool {
public:
    explicit TJavaToolService(TToolsMenu* menu) : m_menu(menu) {}
    void Launch() override;

private:
    QPointer<TToolsMenu> m_menu;
};

// The menu's state beside the main window: the table of the maker's programs (indexed by the items'
// tags) and the Java kit found at start.
class TToolsMenu : public QObject {
public:
    // Being a child of the form, the menu object is destroyed with it. That keeps the plain m_form
    // pointer valid for the menu's whole life.
    TToolsMenu(TCommandHost& host, TMainForm* form) : QObject(form), m_host(host), m_form(form) {}

    // ---- The user's own tools ----
    void CreateToolsMenu() {
        TMainFormCommands& commands = m_form->Commands();
        // The group is rebuilt from nothing each time, at the start and after each change of the
        // list. Without clearing it, every change would add the whole list again.
        commands.clearGroup(kGroups[0]);
        const TListItems& tools = TOptionLists::instance().tools();
        for (int i = 0; i < tools.size(); ++i) {
            const TListItem& tool = tools.at(i);
            auto* a = new QAction(GetFileIcon(tool.sub(0)), tool.caption, m_form);
            a->setObjectName(QStringLiteral("lsUserTools_%1").arg(i));
            a->setData(i);
            // A rebuild while the group is folded must not bring its items into view, so new
            // actions take over the stored fold state.
            a->setVisible(m_form->ToolsGroupExpanded[0]);
            // The index is captured, not the tool. The click handler looks the tool up in the list
            // as it is then.
            QObject::connect(a, &QAction::triggered, this, [this, i] { TSB_ToolsItemClick(i); });
            commands.addToGroup(kGroups[0], a);
        }
    }

    void TSB_ToolsItemClick(int index) {
        const TListItems& tools = TOptionLists::instance().tools();
        // Guards against an index that no longer fits the list at the time of the click.
        if (index < 0 || index >= tools.size())
            return;
        // Stays empty when no editor is open; the tool is then prepared without a current file.
        QString current;
        if (TlvMemo* memo = m_host.CurrentEditor())
            current = UserToolCurrentFile(memo->InfoSet().FileName());
        // PrepareUserTool decides what kind of start it is, and the switch carries it out: scripts
        // run inside the program, programs and documents are started outside, and Nothing ends
        // without a message.
        const TUserToolStart start = PrepareUserTool(tools.at(index).subItems, current);
        switch (start.kind) {
        case TUserToolStart::TKind::Nothing:
            return;
        case TUserToolStart::TKind::Script:
            RunScriptHidden(start.program);
            return;
        case TUserToolStart::TKind::Program:
        case TUserToolStart::TKind::Document:
            if (!StartUserTool(start))
                startFailed(start.program);
            return;
        }
    }

    void RunScriptHidden(const QString& path) {
        auto* scripts = m_host.Services().Get<IScriptWindows>();
        QString error;
        // A missing script service and a script that fails share one message. The second line with
        // the details appears only when the call filled in an error text.
        if (!scripts || !scripts->RunScriptFile(path, &error))
            ShowMessageBox(
                qfFormat(
                    text("script_failed",
                         QStringLiteral("Das Skript \"%s\" konnte nicht geladen oder kompiliert werden.")),
                    TFormatArgs{path}) +
                    (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error),
                AppName, mb::OK | mb::ICONERROR);
    }

    // ---- The maker's programs ----
    // `entries` and `unreadable` as ReadDesktopEntries gave them.
    void BuildMakerToolsMenu(const QList<TDesktopEntry>& entries, const QStringList& unreadable) {
        // The group and the table of command lines are emptied together, because an item's tag is
        // its place in both.
        m_form->Commands().clearGroup(kGroups[1]);
        for (QStringList& c : m_programs)
            c.clear();
        const QList<TMakerTool> tools = MakerToolsOf(entries, QCoreApplication::applicationFilePath());
        for (const TMakerTool& t : tools) {
            QIcon icon;
            // An icon given as an absolute path is loaded from that file; other names are looked
            // up in the icon theme.
            if (!t.icon.isEmpty())
                icon = QFileInfo(t.icon).isAbsolute() ? QIcon(t.icon) : QIcon::fromTheme(t.icon);
            // The current size of the group is the next free index: the first program gets 0, the
            // second 1. It has to be evaluated anew for each item.
            AddToolItem(t.caption, groupSize(1), QString(), icon, t.command,
                        [this](int tag) { TSB_ToolsQuenfordClick(tag); });
        }
        for (const QString& file : unreadable)
            ShowMessageBox(QStringLiteral("2: Cannot Open \"%1\"").arg(file), AppName, mb::OK);
    }

    void AddJavaTool() {
        // Has to follow BuildMakerToolsMenu, since it takes the next free index: after five
        // programs the Java entry gets tag 5. The kit is kept in m_kit even when it is not valid,
        // so that a launch by key can report that none was found.
        m_kit = FindJavaKit();
        if (!m_kit.valid())
            return;
        QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-java"));
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("applications-development"));
        // The kit's folder is stored as the entry's path. AddToolItem uses it for the file icon
        // when the theme has neither of the two icons; the launch itself works from m_kit.
        AddToolItem(QStringLiteral("JavaCompiler V. ") + m_kit.version, groupSize(1),
                    QStringLiteral("TBX_Add_JavaComp"), icon, {m_kit.home},
                    [this](int tag) { TSB_ToolsLaunchJava(tag); });
    }

    // Adds one item to the maker's group; `index` is its image index, tag and place in the table.
    void AddToolItem(const QString& caption, int index, const QString& name, QIcon icon,
                     const QStringList& path, std::function<void(int)> click) {
        // An index beyond the table adds neither a command line nor an action, so the table and
        // the group stay in step.
        if (index < 0 || index >= kMaxMakerTools)
            return;
        m_programs[size_t(index)] = path;
        // The icon is sought in three steps: the one handed in, the file icon of the first path
        // element, and finally the program's window icon.
        if (icon.isNull() && !path.isEmpty())
            icon = GetFileIcon(path.at(0));
        if (icon.isNull())
            icon = QApplication::windowIcon();
        auto* a = new QAction(icon, caption, m_form);
        if (!name.isEmpty())
            a->setObjectName(name);
        a->setData(index);
        a->setVisible(m_form->ToolsGroupExpanded[1]);
        QObject::connect(a, &QAction::triggered, this, [click = std::move(click), index] { click(index); });
        m_form->Commands().addToGroup(kGroups[1], a);
    }

    void TSB_ToolsQuenfordClick(int tag) {
        // Checks the range before the table is read, and then for a slot without a command line,
        // because at(0) below needs at least one element.
        if (tag < 0 || tag >= kMaxMakerTools || m_programs[size_t(tag)].isEmpty())
            return;
        if (!startCommand(m_programs[size_t(tag)]))
            startFailed(m_programs[size_t(tag)].at(0));
    }

    // Compiles and runs the current file in a terminal. The conditions are checked in turn, an
    // open editor, a saved file, a kit, and the first one missing is reported; after that a shell
    // script is written and handed to the terminal.
    void TSB_ToolsLaunchJava(int tag) {
        const QString title = AppName + QLatin1Char(' ') + QLatin1String(kJavaToolTitleSuffix);
        TlvMemo* memo = m_host.CurrentEditor();
        if (!memo) {
            inform(title + QStringLiteral("\r\n") +
                   text("java_no_file", QStringLiteral("Es muss erst eine Datei geöffnet sein.")));
            return;
        }
        const QString file = UserToolCurrentFile(memo->InfoSet().FileName());
        if (tag < 0 || tag >= kMaxMakerTools || file.isEmpty()) {
            inform(title + QStringLiteral("\r\n") +
                   text("java_not_saved", QStringLiteral("Die Datei muss erst gespeichert werden.")));
            return;
        }
        // The menu entry exists only with a valid kit, but LaunchJavaFromKey can come here without
        // the entry, so the kit is tested again.
        if (!m_kit.valid()) {
            inform(
                title + QStringLiteral("\r\n") +
                text("java_no_kit",
                     QStringLiteral("Es wurde kein Java Development Kit gefunden.%n"
                                    "Setzen Sie JAVA_HOME auf den Ordner des Kits oder installieren Sie es "
                                    "unter /usr/lib/jvm/default-java.")));
            return;
        }
        bool ok = false;
        const QString params = TChoosers::instance().Text(
            m_form, title, text("java_params", QStringLiteral("(Optionale) Paramter für Ihr Java Programm:")),
            QString(), &ok);
        const TJavaRun run = PlanJavaRun(file);
        QString error;
        // The parameters are optional: cancelling the input box does not stop the run, it just
        // goes on without any.
        const QString script =
            WriteJavaRunScript(run, JavaRunScript(run, m_kit, title, ok ? params : QString()), &error);
        // An empty path means the script could not be written; the reason is then in error.
        if (script.isEmpty()) {
            ShowMessageBox(title + QStringLiteral("\r\n") + error, AppName, mb::OK | mb::ICONERROR);
            return;
        }
        // The terminal reads the script after this function has returned, so it cannot be deleted
        // here. It is noted for later deletion instead.
        AddDeletionJob(script);
        if (!QProcess::startDetached(QStringLiteral("x-terminal-emulator"),
                                     {QStringLiteral("-e"), QStringLiteral("sh"), script}, run.folder)) {
            // With no terminal started nobody will read the script, so it is removed at once.
            QFile::remove(script);
            ShowMessageBox(
                title + QStringLiteral("\r\n") +
                    text("no_terminal",
                         QStringLiteral("Das Terminal (x-terminal-emulator) konnte nicht gestartet werden.")),
                AppName, mb::OK | mb::ICONERROR);
        }
    }

    // The entry is found by its object name because its tag depends on how many of the maker's
    // programs were found. Without the entry, tag 0 passes the range check and the launch shows
    // which condition is missing.
    void LaunchJavaFromKey() {
        const QList<QAction*> items = m_form->Commands().groupItems(kGroups[1]);
        for (QAction* a : items)
            if (a->objectName() == QLatin1String("TBX_Add_JavaComp")) {
                TSB_ToolsLaunchJava(a->data().toInt());
                return;
            }
        TSB_ToolsLaunchJava(0);
    }

    // ---- The desktop's tools ----
    void mm_Tools_NotepadClick() {
        const QStringList command =
            DesktopEntryCommand(DefaultEntryForMimeType(QStringLiteral("text/plain")));
        // No registered editor and an editor that fails to start get different messages. The first
        // case must be handled first, as command.at(0) needs a non-empty list.
        if (command.isEmpty())
            inform(text("no_text_editor",
                        QStringLiteral("Es ist kein Texteditor für Textdateien eingerichtet.")));
        else if (!startCommand(command))
            startFailed(command.at(0));
    }

    void mm_Tools_CalcClick() {
        const QStringList command = DesktopEntryCommand(FirstEntryOfCategory(QStringLiteral("Calculator")));
        if (command.isEmpty())
            inform(text("no_calculator", QStringLiteral("Es ist kein Taschenrechner installiert.")));
        else if (!startCommand(command))
            startFailed(command.at(0));
    }

    // ---- Folding ----
    void mm_ToolsPopup() {
        // A label without items would be a heading over nothing, so it is hidden. Folded groups
        // still count their hidden items and keep their label, which is what unfolds them again.
        for (int i = 0; i < 3; ++i)
            if (QAction* label = m_host.Action(kLabels[i]))
                label->setVisible(groupSize(i) > 0);
        // The desktop entries are read again each time the menu opens, so a newly chosen text
        // editor shows up without a restart.
        NameDesktopPrograms();
    }

    // The desktop's items carry the names of the programs they start (the caption stays where the
    // desktop has none).
    void NameDesktopPrograms() { NameDesktopPrograms(ReadDesktopEntries()); }
    // Takes entries that were already read, so that the start-up code can use one reading for this
    // and for the maker's programs.
    void NameDesktopPrograms(const QList<TDesktopEntry>& entries) {
        const struct {
            const char* item;
            TDesktopEntry entry;
        } items[] = {
            {"mm_Tools_Notepad", DefaultEntryForMimeType(QStringLiteral("text/plain"), entries)},
            {"mm_Tools_Calc", FirstEntryOfCategory(QStringLiteral("Calculator"), entries)},
        };
        for (const auto& it : items) {
            QAction* a = m_form->Commands().action(QLatin1String(it.item));
            if (!a)
                continue;
            const QString name = it.entry.name.trimmed();
            // A single ampersand in a menu text marks the shortcut letter, so it is doubled to be
            // shown: "Text & Code" becomes "Text && Code".
            if (!name.isEmpty())
                a->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            if (!it.entry.icon.isEmpty()) {
                const QIcon icon = QFileInfo(it.entry.icon).isAbsolute() ? QIcon(it.entry.icon)
                                                                         : QIcon::fromTheme(it.entry.icon);
                // An icon that cannot be found leaves the item's present icon in place.
                if (!icon.isNull())
                    a->setIcon(icon);
            }
        }
    }

    void ToggleGroup(int group) {
        SetToolsGroupExpanded(m_form, group, !m_form->ToolsGroupExpanded[size_t(group)]);
    }

    void ShowLabelIcons() {
        // Sets each group to the state it already has. Nothing is folded anew; the call serves to
        // bring the arrows and the items' visibility in line with the stored flags.
        for (int i = 0; i < 3; ++i)
            SetToolsGroupExpanded(m_form, i, m_form->ToolsGroupExpanded[size_t(i)]);
    }

    // ---- Help ----
    static QString HelpFile() { return AppDir + QStringLiteral("/Help/lorvin.html"); }

    void ma_ShowhelpExecute() {
        // Without the help file the command does nothing and shows no message. The HelpFile fact
        // provided below tests the same path.
        if (!QFileInfo(HelpFile()).isFile())
            return;
        // The QPointer becomes null when the help window is destroyed, and the next call then
        // makes a new one. As long as the window exists it is reused.
        if (!m_help) {
            m_help = m_form->NewBrowserChild(QString());
            m_help->setObjectName(QStringLiteral("HelpBrowser"));
            TBrowserPreview::PrepareBrowser(m_help->WebBrowser());
        }
        m_help->setWindowTitle(AppName + QStringLiteral(" - ") + text("help_title", QStringLiteral("Hilfe")));
        // The start page is loaded on every call, so asking for help again leads back to it from
        // wherever the user had browsed.
        WebViewLoad(m_help->WebBrowser(), QUrl::fromLocalFile(HelpFile()));
        m_form->MDIClient()->setActiveSubWindow(m_help);
        m_help->show();
    }

    void ma_HpExecute() {
        const QUrl url(AppInternet);
        // openUrl reports only whether the address could be handed to the desktop; an invalid
        // address is caught before that.
        if (!url.isValid() || !QDesktopServices::openUrl(url))
            ShowMessageBox(qfFormat(text("url_failed",
                                         QStringLiteral("Die Adresse \"%s\" konnte nicht geöffnet werden.")),
                                    TFormatArgs{AppInternet}),
                           AppName, mb::OK | mb::ICONERROR);
    }

private:
    int groupSize(int group) const { return int(m_form->Commands().groupItems(kGroups[group]).size()); }

    TCommandHost& m_host;
    TMainForm* m_form;
    std::array<QStringList, kMaxMakerTools> m_programs;
    TJavaKit m_kit;
    QPointer<TMDIBrowserChild> m_help;
};

void TJavaToolService::Launch() {
    // The pointer is null once the main window and its menu are gone, and the launch is then
    // dropped.
    if (m_menu)
        m_menu->LaunchJavaFromKey();
}

} // namespace

void SetToolsGroupExpanded(TMainForm* form, int group, bool expanded) {
    if (!form || group < 0 || group > 2)
        return;
    // The flag is stored before the items are touched, because actions created later take their
    // visibility from it.
    form->ToolsGroupExpanded[size_t(group)] = expanded;
    for (QAction* a : form->Commands().groupItems(kGroups[group]))
        a->setVisible(expanded);
    // The label's name is a string view without a promised terminating zero, so its length is
    // passed along. A label that does not exist is skipped, while flag and items have still been
    // updated.
    if (QAction* label = form->Commands().action(
            QLatin1String(kLabels[group].view().data(), qsizetype(kLabels[group].view().size()))))
        label->setIcon(labelIcon(expanded));
}

void ConnectToolsMenuActions(TCommandHost& host) {
    auto* form = qobject_cast<TMainForm*>(host.Window());
    // The commands need the members of TMainForm; with another kind of window nothing is
    // connected.
    if (!form)
        return;
    auto* menu = new TToolsMenu(host, form);

    menu->CreateToolsMenu();
    // The menu is the context object of the connection, so Qt drops it when the menu is destroyed
    // and the lambda cannot run on a dead pointer.
    QObject::connect(&TOptionLists::instance(), &TOptionLists::toolsChanged, menu,
                     [menu] { menu->CreateToolsMenu(); });
    {
        // One reading of the desktop's entries serves both.
        QStringList unreadable;
        const QList<TDesktopEntry> entries = ReadDesktopEntries(&unreadable);
        menu->BuildMakerToolsMenu(entries, unreadable);
        menu->NameDesktopPrograms(entries);
    }
    menu->AddJavaTool();
    host.Services().Provide<LorvinCommands::IJavaTool>(std::make_shared<TJavaToolService>(menu));

    // Called after the groups are filled, so the fold state from the settings reaches all their
    // items and the three arrows.
    menu->ShowLabelIcons();
    host.ConnectPopup("mm_Tools", [menu] { menu->mm_ToolsPopup(); });
    host.Connect("tm_lbl_User", [menu] { menu->ToggleGroup(0); });
    host.Connect("tm_lbl_Quenford", [menu] { menu->ToggleGroup(1); });
    host.Connect("tm_lbl_Windows", [menu] { menu->ToggleGroup(2); });
    // The options dialog's service is looked up at the click, not here, so it does not matter
    // which of the two features is connected first.
    host.Connect("tm_lbl_Edit", [&host] {
        if (auto* options = host.Services().Get<IOptionsDialog>())
            options->Show(QStringLiteral("p_Tools"));
    });
    host.Connect("mm_Tools_Notepad", [menu] { menu->mm_Tools_NotepadClick(); });
    host.Connect("mm_Tools_Calc", [menu] { menu->mm_Tools_CalcClick(); });

    host.ProvideFact(LorvinCommands::TFact::HelpFile,
                     [] { return QFileInfo(TToolsMenu::HelpFile()).isFile(); });
    host.Connect("ma_Showhelp", [menu] { menu->ma_ShowhelpExecute(); });
    host.Connect("ma_Hp", [menu] { menu->ma_HpExecute(); });
}
