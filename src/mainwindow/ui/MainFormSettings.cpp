// settings.ini as a whole with the main window's own keys, the window's placement, the documents to
// reopen, and the list files kept beside the settings.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/SettingsFiles.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormToolsMenu.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/lvDocument.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfColor.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"

#include "platform/commands/ShellServices.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>

namespace {
// Moves main-window state between settings.ini and the live widgets, actions and members, with a
// local TIniStream in each direction. Loading uses the current value as the default for most keys,
// so a missing key changes nothing, and it applies what it reads straight away. Saving first reads
// the file again, overwrites the keys the main window owns and writes the result back. Window
// placement is restored by a separate method that opens the file itself. The history lists and
// file formats live in their own files under DataDir, which therefore has to be set before they
// are used.
const QString kOptions = QStringLiteral("Options");
const QString kAssistent = QStringLiteral("Assistent");
const QString kAdditional = QStringLiteral("Additional");
const QString kShell = QStringLiteral("Shell");
const QString kFtp = QStringLiteral("FTP");
const QString kLastUsedFiles = QStringLiteral("LastUsedFiles");

// The position in this array is the group index in ToolsGroupExpanded and in
// SetToolsGroupExpanded. Loading and saving both rely on it, so reordering the keys would give one
// group the stored state of another.
const char* const kToolsGroupKeys[3] = {"TMUserExpand", "TMQuenfordExpand", "TMWindowsExpand"};

// With an empty DataDir this yields a path in the root folder, such as "/MRUFileList.dat", so both
// history methods test DataDir before they call it.
QString listFile(const char* name) {
    return DataDir + QLatin1Char('/') + QLatin1String(name);
}

// Height of pane `index` of a splitter, or -1 while it has none yet.
int paneHeight(const QSplitter* s, int index) {
    // The -1 travels safely through both directions: on load it is the default for a missing key
    // and setPaneHeight ignores it, on save the "> 0" tests skip the key.
    if (!s)
        return -1;
    // QSplitter reports 0 for a hidden pane, so zero counts as "no height" here and never replaces
    // a stored one.
    const QList<int> sizes = s->sizes();
    return index < sizes.size() && sizes[index] > 0 ? sizes[index] : -1;
}

// Gives one pane a fixed height and splits the remainder evenly. With sizes 100, 200, 300, index 0
// and height 240, the total is 600 and the rest is (600 - 240) / 2 = 180, giving 240, 180, 180. A
// null splitter, a height of zero or less, or an index past the last pane changes nothing.
void setPaneHeight(QSplitter* s, int index, int height) {
    if (!s || height <= 0)
        return;
    QList<int> sizes = s->sizes();
    if (index >= sizes.size())
        return;
    int total = 0;
    for (int v : sizes)
        total += v;
    sizes[index] = height;
    // The other panes share what is left, so the splitter keeps its size.
    if (total > height && sizes.size() > 1) {
        // The division rounds down, so a few pixels can be left over; QSplitter hands them out
        // itself. If the wanted height is not below the total, this branch is skipped and setSizes
        // scales the numbers to the space there is.
        const int rest = (total - height) / int(sizes.size() - 1);
        for (qsizetype i = 0; i < sizes.size(); ++i)
            if (i != index)
                sizes[i] = rest;
    }
    s->setSizes(sizes);
}

// The rectangle spans the screens of the desktop together, so its left or top can be negative when
// a screen lies left of or above the primary one. The fixed rectangle serves only when there is no
// primary screen.
QRect virtualDesktop() {
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->virtualGeometry();
    return QRect(0, 0, 1024, 768);
}
} // namespace

// ---- Load ------------------------------------------------------------------------------------------

bool TMainForm::LoadSettings(const QString& settingsPath) {
    // The path given wins; the copy under AppDir is taken only when that path is not a file and
    // the copy is. If neither exists, the name stays as given for the error message.
    QString file = settingsPath;
    if (!QFileInfo(file).isFile() && QFileInfo(AppDir + QStringLiteral("/Data/settings.ini")).isFile())
        file = AppDir + QStringLiteral("/Data/settings.ini");
    // Without a file the store stays empty, but the code below still runs: the reads then return
    // their defaults, which brings the menu items in line with the current members.
    const bool found = QFileInfo(file).isFile();
    try {
        // A store of its own: the program-wide SettingsStore is not touched here.
        TIniStream store;
        if (found)
            store.LoadFromFile(file);

        // isHidden is asked instead of isVisible because a status bar in a window not yet shown is
        // not visible, though nobody has switched it off. Saving uses the same test.
        const bool statusBarOn =
            store.ReadBool(kAdditional, QStringLiteral("StatusBar"), !statusBar()->isHidden());
        statusBar()->setVisible(statusBarOn);
        if (QAction* a = m_commands.action("toggle_statbar"))
            a->setChecked(statusBarOn);
        LastOpenDir = store.ReadString(kAdditional, QStringLiteral("LastOpenDir"), LastOpenDir);
        LastSaveDir = store.ReadString(kAdditional, QStringLiteral("LastSaveDir"), LastSaveDir);
        for (int i = 0; i < 3; ++i) {
            const bool expanded = store.ReadBool(kAdditional, QString::fromLatin1(kToolsGroupKeys[i]),
                                                 ToolsGroupExpanded[size_t(i)]);
            // The group is only touched when the stored state differs from the present one, so an
            // unchanged menu is not rebuilt or toggled for nothing.
            if (expanded != ToolsGroupExpanded[size_t(i)])
                SetToolsGroupExpanded(this, i, expanded);
        }
        setPaneHeight(
            m_filePanels, 0,
            store.ReadInteger(kOptions, QStringLiteral("FolderTreeHeight"), paneHeight(m_filePanels, 0)));
        // Saving writes LastActiveDir under this key, so the folder active at the last save
        // becomes the start folder of the next run. Here a missing key gives an empty StartDir,
        // not the previous value.
        StartDir = store.ReadString(kShell, QStringLiteral("LastDir"), QString());
        setPaneHeight(m_ftpPanels, 0,
                      store.ReadInteger(kFtp, QStringLiteral("TreeHeight"), paneHeight(m_ftpPanels, 0)));
        setPaneHeight(m_ftpPanels, 2,
                      store.ReadInteger(kFtp, QStringLiteral("MessengerHeight"), paneHeight(m_ftpPanels, 2)));

        const QString fileFormats = DataDir + QStringLiteral("/FileFormats.dat");
        if (QFileInfo(fileFormats).isFile()) {
            try {
                LoadFileFormats(fileFormats);
            } catch (...) {
                // The rest of the settings still loads; the built-in file formats stay.
                ReportCurrentException(QStringLiteral("Error in \"LoadFileFormats( )\".\r\nFile: ") +
                                           fileFormats,
                                       nullptr, false);
            }
        }

        LoadToolBarPositions(store);

        // Ties an option key to the member that holds it and to its menu item. The flag is a
        // pointer so that the loop can write the member itself; a new switch needs a row here and
        // its own line in SaveSettings.
        struct Switch {
            const char* key;
            bool* flag;
            const char* item;
        } switches[] = {
            {"UseInspector", &UseInspector, "mm_Options_UseInspector"},
            {"SendBackNewChild", &SendBackNewChild, "mm_Options_SendBackNewChilds"},
            {"RestoreLastMDIChild", &RestoreLastMDIChild, "mm_Options_RestoreOldChilds"},
            {"UseCompProposal", &UseCompProposal, "opts_UseCompProposal"},
        };
        for (const Switch& s : switches) {
            const bool on = store.ReadBool(kOptions, QString::fromLatin1(s.key), *s.flag);
            *s.flag = on;
            // setChecked emits toggled only when the state really changes, so the flag cannot be
            // left to the handler and is set directly as well. An item that does not exist is
            // passed over.
            if (QAction* a = m_commands.action(s.item))
                a->setChecked(on);
            *s.flag = on; // the item's toggle handler sets it too; a radio group may have unset another
        }
        StreamID = store.ReadString(kOptions, QStringLiteral("StreamID"), StreamID);

        // The option keys of this file through the typed options; a missing key keeps what is set.
        TOptionValues options;
        // These two values must be set before the read, since they are what remains when the file
        // lacks the keys. A file without TBLayout thus leads to SetTheme with the theme already in
        // use.
        options.set(Opt::Options_TBLayout, m_theme);
        options.set(Opt::Background_FileName, DefaultBgPicture);
        options.read(store);
        SetTheme(options.get(Opt::Options_TBLayout));

        // The flag alone is not enough, a character file must be named too. SaveSettings writes an
        // empty Path when no character is loaded, and the assistant then stays off at the next
        // load.
        UsesAgent = store.ReadBool(kAssistent, QStringLiteral("UsesAgent"), UsesAgent) &&
                    !store.ReadString(kAssistent, QStringLiteral("Path"), QString()).isEmpty();
        AgentSpeaksHints = store.ReadBool(kAssistent, QStringLiteral("AgentSpeaksHints"), AgentSpeaksHints);
        if (QAction* a = m_commands.action("agent_speakHints"))
            a->setChecked(AgentSpeaksHints);
        if (UsesAgent) {
            // The assistant in use comes back with its character at its last position.
            auto* assistant = Services().Get<LorvinCommands::IAssistant>();
            // A missing position falls back to the main window's own. The two are read top first
            // but handed to Restore left first.
            const int stageTop = store.ReadInteger(kAssistent, QStringLiteral("StageTop"), y());
            const int stageLeft = store.ReadInteger(kAssistent, QStringLiteral("StageLeft"), x());
            if (!assistant ||
                !assistant->Restore(store.ReadString(kAssistent, QStringLiteral("Path"), QString()),
                                    stageLeft, stageTop))
                UsesAgent = false;
        }

        // Until the options dialog applies [Background] at its creation, the main window does it.
        SetMdiBackground(ColorToQColor(options.get(Opt::Background_BgColor)),
                         options.get(Opt::Background_UseBgPicture), options.get(Opt::Background_FileName));
    } catch (...) {
        // Values applied before the exception stay in force; nothing is rolled back.
        ReportCurrentException(
            QStringLiteral("Fehler beim Laden der Optionen aus \"") + file + QLatin1Char('"'), nullptr, true);
    }
    // Tells whether a settings file was there, not whether reading it went through.
    return found;
}

// ---- Save ------------------------------------------------------------------------------------------

bool TMainForm::SaveSettings(const QString& settingsPath) {
    // A folder that cannot be written to ends the save before anything is read or changed,
    // including the file formats.
    if (!IsFolderWritable(QFileInfo(settingsPath).absolutePath()))
        return false;
    try {
        // Read afresh: the options dialog, the proxy and update settings and the FTP panel write their
        // keys into the file while the program runs, and those must survive this save.
        TIniStream store;
        // A failed read is only acceptable when the file does not exist yet, as on a first save;
        // the store then starts empty.
        if (!store.LoadFromFile(settingsPath) && QFileInfo::exists(settingsPath)) {
            // The file is there but could not be read: what this save would write is only the part
            // the main window knows, and everything else in the file would be lost.
            LogError(QStringLiteral("[Save Settings:] The settings file exists but cannot be read; it is "
                                    "left as it is.\r\nFile: ") +
                         settingsPath,
                     true, false);
            return false;
        }

        const QString app = QStringLiteral("Application");
        store.WriteString(app, QStringLiteral("Name"), AppName);
        store.WriteString(app, QStringLiteral("Version"), AppVersion);
        store.WriteString(app, QStringLiteral("Author"), AppAuthor);
        store.WriteString(app, QStringLiteral("Company"), AppCompany);
        store.WriteString(app, QStringLiteral("Internet"), AppInternet);
        store.WriteString(app, QStringLiteral("Directory"), AppDir);
        store.WriteString(app, QStringLiteral("AppDataDir"), DataDir);
        // The suffix comes without its dot, so "settings.ini" gives ".ini".
        store.WriteString(app, QStringLiteral("IniExtension"),
                          QLatin1Char('.') + QFileInfo(SettingsFile).suffix());
        store.WriteString(app, QStringLiteral("GUID"),
                          QStringLiteral("{B1D892DE-42D3-498A-B21A-1656ED430C03}"));

        // 1 is normal, 2 minimised or hidden, 3 maximised. Minimised is tested first, so a
        // maximised window that has been minimised is stored as 2; on restore, whatever is not
        // maximised comes back as a normal window.
        const int state = (isMinimized() || (qApp && qApp->applicationState() == Qt::ApplicationHidden)) ? 2
                          : isMaximized()                                                                ? 3
                                                                                                         : 1;
        // While the window is maximised, geometry() is the full-screen-sized rectangle.
        // normalGeometry() keeps the one to return to, and geometry() only stands in when that is
        // not valid.
        const TWindowPlacement placement =
            TWindowPlacement::of(normalGeometry().isValid() ? normalGeometry() : geometry(), state);
        WriteWindowPlacement(store, placement);

        store.WriteBool(kOptions, QStringLiteral("UseInspector"), UseInspector);
        store.WriteBool(kOptions, QStringLiteral("SendBackNewChild"), SendBackNewChild);
        store.WriteBool(kOptions, QStringLiteral("RestoreLastMDIChild"), RestoreLastMDIChild);
        // The menu item is the authority for this switch when it exists; the member is used only
        // without one.
        const QAction* comp = m_commands.action("opts_UseCompProposal");
        store.WriteBool(kOptions, QStringLiteral("UseCompProposal"),
                        comp ? comp->isChecked() : UseCompProposal);
        store.WriteString(kOptions, QStringLiteral("StreamID"), StreamID);
        store.WriteString(kOptions, QStringLiteral("TBLayout"), m_theme);
        const int treeHeight = paneHeight(m_filePanels, 0);
        // When the pane has no height, the key is not written and the value read from the file at
        // the start of this save survives. The FTP heights below follow the same rule.
        if (treeHeight > 0)
            store.WriteInteger(kOptions, QStringLiteral("FolderTreeHeight"), treeHeight);

        store.WriteBool(kAssistent, QStringLiteral("CanUseAgents"), m_enableContext.assistantAvailable);
        store.WriteString(kAssistent, QStringLiteral("LookupID_WriteOnly"),
                          QStringLiteral("CLSID\\{D45FD2FC-5C6E-11D1-9EC1-00C04FD7081F}\\LocalServer32"));
        store.WriteBool(kAssistent, QStringLiteral("UsesAgent"), UsesAgent);
        store.WriteBool(kAssistent, QStringLiteral("AgentSpeaksHints"), AgentSpeaksHints);
        // The loaded character and its position; without one, empty and the main window's corner.
        QString agentName, agentPath;
        // These start values hold unless a character is loaded, in which case StagePosition
        // overwrites them.
        int stageTop = placement.top, stageLeft = placement.left;
        if (auto* assistant = Services().Get<LorvinCommands::IAssistant>()) {
            agentPath = assistant->ActorFile();
            if (!agentPath.isEmpty()) {
                agentName = assistant->ActorName();
                assistant->StagePosition(stageLeft, stageTop);
            }
        }
        store.WriteString(kAssistent, QStringLiteral("Name"), agentName);
        store.WriteString(kAssistent, QStringLiteral("Path"), agentPath);
        store.WriteInteger(kAssistent, QStringLiteral("StageTop"), stageTop);
        store.WriteInteger(kAssistent, QStringLiteral("StageLeft"), stageLeft);

        store.WriteBool(kAdditional, QStringLiteral("StatusBar"), !statusBar()->isHidden());
        store.WriteString(kAdditional, QStringLiteral("LastOpenDir"), LastOpenDir);
        store.WriteString(kAdditional, QStringLiteral("LastSaveDir"), LastSaveDir);
        for (int i = 0; i < 3; ++i)
            store.WriteBool(kAdditional, QString::fromLatin1(kToolsGroupKeys[i]),
                            ToolsGroupExpanded[size_t(i)]);
        store.WriteString(kShell, QStringLiteral("LastDir"), LastActiveDir);
        const int ftpTree = paneHeight(m_ftpPanels, 0), ftpLog = paneHeight(m_ftpPanels, 2);
        if (ftpTree > 0)
            store.WriteInteger(kFtp, QStringLiteral("TreeHeight"), ftpTree);
        if (ftpLog > 0)
            store.WriteInteger(kFtp, QStringLiteral("MessengerHeight"), ftpLog);

        // Written before the test for settings.ini being in use, so the file formats are saved
        // even when that file is held by another program. The document list, by contrast, goes
        // into the store and reaches the disk only with it.
        SaveFileFormats(DataDir + QStringLiteral("/FileFormats.dat"));
        SaveLastFiles(store, kLastUsedFiles);

        // Another program holding the file (an editor of the user's) keeps it as it is.
        if (!IsFileInUse(settingsPath)) {
            SaveToolBarPositions(store);
            store.Tidy(false, false, true, false, false, false);
            store.SaveToFile(settingsPath);
        }
    } catch (...) {
        ReportCurrentException(QStringLiteral("Optionen konnten nicht gespeichert werden.\r\nDatei: ") +
                                   settingsPath,
                               nullptr, true);
    }
    return true;
}

// ---- Placement ---------------------------------------------------------------------------------------

bool TMainForm::RestoreWindowPlacement(const QString& settingsPath) {
    // Only the path passed in is looked at; the copy under AppDir that LoadSettings may fall back
    // to plays no part here.
    bool exists = false;
    try {
        exists = QFileInfo(settingsPath).isFile();
        const QRect current = normalGeometry().isValid() ? normalGeometry() : geometry();
        // State 3 is the one SaveSettings writes for a maximised window, so a start without a
        // settings file opens maximised.
        TWindowPlacement placement = TWindowPlacement::of(current, 3);
        if (exists)
            placement = ReadWindowPlacement(TIniStream(settingsPath), current);
        // The rectangle must be set before showMaximized, because it becomes the normal geometry
        // the window returns to when the user restores it.
        setGeometry(CorrectWindowRect(placement, virtualDesktop(), minimumSize()));
        if (placement.maximised())
            showMaximized();
        else
            showNormal();
    } catch (...) {
        // Even with an unreadable placement the window must appear, and the result is false
        // although the file may exist.
        if (!isVisible())
            show();
        return false;
    }
    return exists;
}

// ---- Documents to reopen -------------------------------------------------------------------------------

QString TMainForm::documentPath(QWidget* document) const {
    // Document windows name their file (a project window its project file) in "DocumentFile".
    return document ? document->property("DocumentFile").toString() : QString();
}

void TMainForm::SaveLastFiles(TIniStream& store, const QString& section) {
    QStringList paths;
    // Back of the window order first, so that reopening in key order brings the front window last.
    for (QObject* window : Documents().Windows()) {
        // Entries that are not MDI subwindows have no place in the list and are skipped.
        auto* sub = qobject_cast<QMdiSubWindow*>(window);
        if (!sub)
            continue;
        QWidget* w = sub->widget();
        const TDocumentKind kind = DocumentKindOfWindow(sub);
        if (kind == TDocumentKind::Picture || kind == TDocumentKind::Browser ||
            kind == TDocumentKind::Console)
            continue;
        // The file name may sit on the inner widget or on the subwindow around it; the inner one
        // takes precedence.
        QString path = documentPath(w);
        if (path.isEmpty())
            path = documentPath(sub);
        paths << path;
    }
    WriteLastFiles(store, section, paths);
}

// Does not look at RestoreLastMDIChild, so the caller decides whether reopening is wanted.
void TMainForm::ReopenLastFiles(const TIniStream& store, const QString& section) {
    for (const QString& path : ReadLastFiles(store, section)) {
        // Files deleted or moved since the last save are dropped without a message.
        if (qfFileNames::isFile(path))
            OpenAnyFile(path);
    }
}

// ---- Lists beside the settings -------------------------------------------------------------------------

void TMainForm::LoadHistoryFiles() {
    // Without a data folder the four lists keep their present contents.
    if (DataDir.isEmpty())
        return;
    MRUFileList = LoadPathListFile(listFile("MRUFileList.dat"));
    MRUProjectsList = LoadPathListFile(listFile("MRUProjectsList.dat"));
    SearchHistory = LoadListFile(listFile("SRDlgSearch.dat"), false);
    ReplaceHistory = LoadListFile(listFile("SRDlgReplace.dat"), false);
}

// Mirrors LoadHistoryFiles: the two path lists go through the path-list functions, the search and
// replace texts through the plain ones. A list has to use the same pair in both directions.
void TMainForm::SaveHistoryFiles() {
    if (DataDir.isEmpty())
        return;
    SavePathListFile(listFile("MRUFileList.dat"), MRUFileList);
    SavePathListFile(listFile("MRUProjectsList.dat"), MRUProjectsList);
    SaveListFile(listFile("SRDlgSearch.dat"), SearchHistory);
    SaveListFile(listFile("SRDlgReplace.dat"), ReplaceHistory);
}

// The registered file-format service takes the file when there is one, otherwise the free function
// reads it. Exceptions are not caught here; LoadSettings reports them and carries on.
void TMainForm::LoadFileFormats(const QString& path) {
    if (auto* formats = Services().Get<LorvinCommands::IFileFormats>())
        formats->Load(path);
    else
        LoadFileFormatsFile(path);
}

// Chooses between service and free function by the same test as loading, so the formats are
// written by the side that holds them.
void TMainForm::SaveFileFormats(const QString& path) {
    if (auto* formats = Services().Get<LorvinCommands::IFileFormats>())
        formats->Save(path);
    else
        SaveFileFormatsFile(path);
}
