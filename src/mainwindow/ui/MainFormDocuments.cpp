// Document windows and the current editor: creating the windows, the one memo the commands act on,
// the actions and status-bar panels that follow it, and the window arrangement commands.
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/MainFormHost.h"
#include "qfUnits/qfOptions.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/StatusPanel.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfFormat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

void TMainForm::TDocumentStateDeleter::operator()(TDocumentState* p) const {
    // The main window is going: its document windows go first, while the state they report to still
    // exists, and nothing they report changes anything any more.
    p->dying = true;
    p->idle.stop();
    if (p->mdi)
        for (QMdiSubWindow* w : p->mdi->subWindowList())
            delete w;
    delete p;
}

TMainForm::TDocumentState& TMainForm::docs() const {
    if (!m_docs) {
        m_docs.reset(new TDocumentState);
        m_docs->mdi = m_mdi;
    }
    return *m_docs;
}

QAction* DocumentAction(const TMainForm* form, const QString& name) {
    return form ? form->Commands().action(name) : nullptr;
}

QString DocumentMessage(const QString& key, const QString& builtIn, const QString& arg, bool expand) {
    const QString templ = expand ? LangMessage(QStringLiteral("Messages"), key, builtIn)
                                 : LangText(QStringLiteral("Messages"), key, builtIn);
    // The argument is a file's name or path: shown readably, whatever bytes the name has.
    return qfFormat(templ, qfFileNames::displayName(arg));
}

namespace {

// Whether the text is blank; a very large text is taken as not blank rather than walked at every
// idle update.
bool textNotBlank(TlvMemo* memo) {
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (len == 0)
        return false;
    if (len > 65536)
        return true;
    return !memo->text().trimmed().isEmpty();
}

// The view switches that show the current editor's state; unchecked while there is none.
const char* const viewToggles[] = {"view_gutter", "view_linenums", "view_SpecialChars", "view_WordWrap"};

// Pictures of the status bar's name panel by the icon numbers the document kinds use.
QIcon panelIcon(int index) {
    QStyle* s = QApplication::style();
    switch (index) {
    case 29: // modified
        return s->standardIcon(QStyle::SP_DialogSaveButton);
    case 88: // unmodified
        return s->standardIcon(QStyle::SP_FileIcon);
    case 11: // console
        return s->standardIcon(QStyle::SP_ComputerIcon);
    case 81: // project
        return s->standardIcon(QStyle::SP_DirIcon);
    case 66: // picture
        return s->standardIcon(QStyle::SP_FileDialogContentsView);
    case 128: // browser
        return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 139:
        return s->standardIcon(QStyle::SP_FileLinkIcon);
    default:
        return {};
    }
}

// The changes of the current editor that the actions and the status bar show: text (undo, redo,
// blank), caret and selection, modified state, zoom, and the insert key (overwrite mode). Each starts
// the update, which runs once after the queue has drained. Made anew for each current editor, so the
// previous editor's connections end with it.
class TCurrentEditorWatch : public QObject {
public:
    TCurrentEditorWatch(TlvMemo* memo, QTimer* timer) : m_timer(timer) {
        const auto update = [this] { m_timer->start(); };
        connect(memo, &QsciScintilla::textChanged, this, update);
        connect(memo, &QsciScintilla::selectionChanged, this, update);
        connect(memo, &QsciScintilla::cursorPositionChanged, this, update);
        connect(memo, &QsciScintilla::modificationChanged, this, update);
        connect(memo, &QsciScintillaBase::SCN_ZOOM, this, update);
        connect(&memo->InfoSet(), &TDocument::fileNameChanged, this, update);
        memo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert)
            m_timer->start();
        return QObject::eventFilter(o, e);
    }

private:
    QTimer* m_timer;
};

// Whether new-from-clipboard has something to take: text, a picture, or a file name that names an
// existing file (the "FileName" format, or a local file URL as file managers put it there).
bool clipboardHasContent() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || data->formats().isEmpty())
        return false;
    if (data->hasText() || data->hasImage())
        return true;
    if (data->hasFormat(QStringLiteral("FileName"))) {
        const QString name = qfCodec::decode(data->data(QStringLiteral("FileName"))).section(QChar(0), 0, 0);
        if (QFileInfo(name).isFile())
            return true;
    }
    for (const QUrl& u : data->urls())
        if (u.isLocalFile() && QFileInfo(u.toLocalFile()).isFile())
            return true;
    return false;
}

} // namespace

// ---- Wiring ---------------------------------------------------------------------------------------

void TMainForm::ConnectDocumentActions() {
    auto& d = docs();
    if (d.wired)
        return;
    d.wired = true;
    const TMainFormCommands& commands = Commands();

    commands.connect("file_open", this, &TMainForm::file_openExecute);
    commands.connect("file_reload", this, &TMainForm::file_reloadExecute);
    commands.connect("file_new", this, &TMainForm::file_newExecute);
    commands.connect("ed_PasteClpBrd", this, &TMainForm::ed_PasteClpBrdExecute);
    commands.connect("ma_OpenAllFiles", this, &TMainForm::ma_OpenAllFilesExecute);
    commands.connect("ma_OpenAllProjects", this, &TMainForm::ma_OpenAllProjectsExecute);
    commands.connect("mdi_TileH", this, &TMainForm::mdi_TileHExecute);
    commands.connect("mdi_TileV", this, &TMainForm::mdi_TileVExecute);
    commands.connect("mdi_Cascade", this, &TMainForm::mdi_CascadeExecute);
    commands.connect("mdi_close", this, &TMainForm::mdi_closeExecute);
    commands.connect("mdi_closeall", this, &TMainForm::mdi_closeallExecute);
    commands.connect("mdi_minimizeall", this, &TMainForm::mdi_minimizeallExecute);
    commands.connect("mdi_maximizeall", this, &TMainForm::mdi_maximizeallExecute);
    commands.connect("mdi_normalizeall", this, &TMainForm::mdi_normalizeallExecute);
    commands.connectPopup("mm_Window", this, &TMainForm::UpdateWindowList);
    commands.connectPopup("mm_File_RecentFiles", this, &TMainForm::UpdateRecentFileMenus);
    commands.connectPopup("mm_File_RecentProjects", this, &TMainForm::UpdateRecentFileMenus);

    connect(m_mdi, &QMdiArea::subWindowActivated, &d.guard,
            [this](QMdiSubWindow* w) { documentWindowActivated(w); });

    d.idle.setSingleShot(true);
    d.idle.setInterval(0);
    connect(&d.idle, &QTimer::timeout, &d.guard, [this] { ActionListUpdate(); });
    // What the rules look at is pushed by the events that change it: the current document (set
    // through SetActiveSynMemo, which watches the editor), window activation, the keyboard focus (the
    // selection rule asks for the focused editor), the clipboard, and the features' facts
    // (host.UpdateCommands). No input event re-evaluates the rules by itself.
    connect(qApp, &QApplication::focusChanged, &d.guard, [this] { docs().idle.start(); });

    const auto readClipboard = [this] {
        auto& st = docs();
        try {
            st.clipboardUsable = clipboardHasContent();
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            st.clipboardText = data && data->hasText();
        } catch (...) {
            st.clipboardUsable = false;
            st.clipboardText = false;
        }
    };
    readClipboard();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &d.guard, [this, readClipboard] {
        readClipboard();
        docs().idle.start();
    });

    UpdateRecentFileMenus();
    FillFilterBox();
    SetActiveSynMemo(nullptr, true);
    d.idle.start();
}

int TMainForm::StatusPanelIcon() const {
    return docs().panelIconIndex;
}

namespace {

void setPanelText(TStatusPanel* p, const QString& text) {
    if (p && p->text() != text)
        p->setText(text);
}

} // namespace

// ---- Windows ----------------------------------------------------------------------------------------

QList<QMdiSubWindow*> TMainForm::DocumentWindows() const {
    return m_mdi ? m_mdi->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
}

QMdiSubWindow* TMainForm::ActiveDocumentWindow() const {
    if (!m_mdi)
        return nullptr;
    // The active window stays the active one while a dialog has the focus.
    if (QMdiSubWindow* w = m_mdi->activeSubWindow())
        return w;
    return m_mdi->currentSubWindow();
}

void TMainForm::addDocumentWindow(QMdiSubWindow* window) {
    // Taken into the area and shown, a document window fits its title into its title bar at every
    // step (about a hundred times); it is given its title once it stands in its place.
    const QString title = window->windowTitle();
    window->setWindowTitle(QString());
    m_mdi->addSubWindow(window);
    window->show();
    // A window larger than the area (a small main window, a large stored size) is fitted inside it,
    // so its title bar and borders stay within reach.
    const QSize area = m_mdi->viewport()->size();
    if (!window->isMaximized() && area.isValid() && !QRect(QPoint(), area).contains(window->geometry())) {
        QRect g = window->geometry();
        g.setSize(g.size().boundedTo(area));
        g.moveTo(qBound(0, g.x(), area.width() - g.width()), qBound(0, g.y(), area.height() - g.height()));
        window->setGeometry(g);
    }
    window->setWindowTitle(title);
    ReportDocuments(window);
    m_mdi->setActiveSubWindow(window);
    connect(window, &QObject::destroyed, &docs().guard, [this] {
        if (docs().dying)
            return;
        if (DocumentWindows().isEmpty())
            SetActiveSynMemo(nullptr, true);
        docs().idle.start();
    });
    // The main window's settings save names each document by this property.
    if (auto* e = qobject_cast<TMDIEditorChild*>(window)) {
        if (TlvMemo* memo = e->getEditor()) {
            auto name = [memo](const QString& file) {
                // Untitled documents have a bare name, never a path.
                memo->setProperty("DocumentFile", QFileInfo(file).isAbsolute() ? file : QString());
            };
            name(memo->InfoSet().FileName());
            memo->InfoSet().OnFileNameChange = [name](TlvInfoSet*, const QString& file) { name(file); };
        }
    }
    docs().idle.start();
}

void TMainForm::ReportDocuments(QMdiSubWindow* window) {
    if (!m_host || docs().dying)
        return;
    TDocumentList& list = m_host->Documents();
    for (TDocument* doc : DocumentsOfWindow(window))
        list.Add(doc);
    noteCurrentDocument();
}

void TMainForm::noteCurrentDocument() {
    auto& d = docs();
    if (!m_host || d.dying)
        return;
    TDocument* current = nullptr;
    if (TlvMemo* memo = d.current)
        current = &memo->InfoSet();
    else if (QMdiSubWindow* active = ActiveDocumentWindow();
             active && m_host->Documents().DocumentsOf(active).size())
        current = m_host->Documents().DocumentsOf(active).constLast();
    TDocumentList& list = m_host->Documents();
    list.SetCurrent(list.Contains(current) ? current : nullptr);
}

void TMainForm::documentWindowActivated(QMdiSubWindow* window) {
    auto& d = docs();
    d.idle.start();
    if (!window) {
        // Also sent when the whole main window loses the activation (a dialog opens); the current
        // editor stays then. Only with no document window left it goes.
        if (DocumentWindows().isEmpty())
            SetActiveSynMemo(nullptr, false);
        return;
    }
    if (auto* e = qobject_cast<TMDIEditorChild*>(window))
        e->FormActivate();
    else if (auto* p = qobject_cast<TMDIPictureChild*>(window))
        p->FormActivate();
    else if (auto* b = qobject_cast<TMDIBrowserChild*>(window))
        b->FormActivate();
    else if (QWidget* c = window->widget();
             c && qobject_cast<TlvMemo*>(c->property("DocumentEditor").value<QObject*>()))
        // Script and console windows name their editor; it becomes the current editor.
        SetActiveSynMemo(qobject_cast<TlvMemo*>(c->property("DocumentEditor").value<QObject*>()), false);
    else
        SetActiveSynMemo(nullptr, false);
    noteCurrentDocument();
}

int ConfirmOpenAgain(QMdiArea* mdi, const QString& path, const TMainForm::TFoundFile& found) {
    const QString text = DocumentMessage(
        QStringLiteral("confirm_open"),
        QStringLiteral("Die Datei \"%s\" ist bereits geöffnet.%nWollen Sie sie erneut öffnen?"),
        QFileInfo(path).fileName(), true);
    const int answer = ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2);
    if (answer == IDNO && found.window) {
        QMdiSubWindow* window = found.window;
        if (window->isMinimized())
            window->showNormal();
        mdi->setActiveSubWindow(window);
        window->raise();
        if (auto* project = qobject_cast<TMDIProjectChild*>(window); project && found.pageIndex >= 0) {
            QTabWidget* pages = project->MDIPageControl();
            if (found.pageIndex < pages->count()) {
                if (pages->currentIndex() == found.pageIndex)
                    project->MDIPageControlChange();
                else
                    pages->setCurrentIndex(found.pageIndex);
            }
        }
    }
    return answer;
}

std::function<qint64()> AvailableMemoryBytes = [] {
    // Asked at every opening: read without a line list ("MemAvailable:" is near the top).
    char buf[4096];
    qint64 got = -1;
    if (const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC); fd >= 0) {
        got = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
    }
    if (got > 0) {
        buf[got] = '\0';
        static constexpr char kKey[] = "\nMemAvailable:";
        if (const char* at = std::strstr(buf, kKey)) {
            char* end = nullptr;
            const long long kb = std::strtoll(at + sizeof kKey - 1, &end, 10);
            if (end != at + sizeof kKey - 1)
                return qint64(kb) * 1024;
        }
    }
    return std::numeric_limits<qint64>::max();
};

bool ConfirmLargeFile(const QString& path) {
    const qint64 size = qfFileNames::fileSize(path);
    const qint64 available =
        AvailableMemoryBytes ? AvailableMemoryBytes() : std::numeric_limits<qint64>::max();
    if (size <= available / 4)
        return true;
    const QString q = qfFormat(
        LangMessage(
            QStringLiteral("Messages"), QStringLiteral("confirm_large_file"),
            QStringLiteral("Die Datei \"%s\" ist %s MB groß; frei sind nur noch %s MB Arbeitsspeicher.%n"
                           "Beim Öffnen kann das System sehr langsam werden oder das Programm beendet "
                           "werden.%n%nTrotzdem öffnen?")),
        QFileInfo(path).fileName(), QString::number(size >> 20), QString::number(available >> 20));
    return ShowMessageBox(q, AppName, mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) == IDYES;
}

TMDISingleChild* TMainForm::NewEditorChild(const QString& path) {
    auto& d = docs();
    if (!path.isEmpty() && qfFileNames::isFile(path) && !ConfirmLargeFile(path))
        return nullptr;
    if (!path.isEmpty() && Options().Get(Opt::Options_CheckOpenFiles)) {
        const TFoundFile found = FindOpenFile(path);
        if (found.found && found.window) {
            switch (ConfirmOpenAgain(m_mdi, path, found)) {
            case IDYES:
                break;
            case IDNO:
                return qobject_cast<TMDISingleChild*>(found.window);
            default:
                return nullptr;
            }
        }
    }

    const bool restoreLast = RestoreLastMDIChild;
    QPointer<QMdiSubWindow> previous = restoreLast ? ActiveDocumentWindow() : nullptr;
    const QPointer<QMdiSubWindow> topBefore = ActiveDocumentWindow();

    auto* child = new TMDISingleChild;
    TlvMemo* memo = child->lvMemo();
    memo->clear();
    if (QMenu* popup = Commands().menu("Syn_Pop")) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, popup,
                [popup, memo](const QPoint& pos) { popup->popup(memo->mapToGlobal(pos)); });
    }
    ApplyEditorSettings(memo);
    connect(memo, &TSynMemo::statusChange, &d.guard, [this] { docs().idle.start(); });
    // Named while the window is still on its own, so the caption goes to the document window.
    if (DMLorvin) {
        DMLorvin->NameMemo(memo, path, true);
    } else {
        memo->InfoSet().SetFileName(path.isEmpty() ? QStringLiteral("Unbenannt") : path);
        child->setWindowTitle(qfFileNames::displayName(QFileInfo(memo->InfoSet().FileName()).fileName()));
    }
    // Highlighter and parser by the file name. They are chosen while the editor is still empty
    // (attaching a highlighter colours the whole text at once, while a loaded text is coloured as it
    // comes into view) and not yet shown (the highlighter's styles are set one by one, and a shown
    // editor would be marked for drawing again at each).
    const bool isFile = !path.isEmpty() && qfFileNames::isFile(path);
    const bool autoChoice = isFile && Options().Get(Opt::Options_AutoParserHighlighter);
    if (autoChoice)
        AutoHighlighterParser(memo, memo->InfoSet().FileName());
    // The same for the window's icon: a shown window fits its title bar anew.
    SetChildIcon(child, memo->InfoSet().FileName());
    addDocumentWindow(child);
    // Activating the window has made its editor the current one, unless the area did not activate it.
    if (ActiveSynMemo() != memo)
        SetActiveSynMemo(memo, true);

    if (isFile) {
        QString error;
        // The file goes in pieces straight into the editor; no copy of its text is kept beside it.
        if (!memo->loadFromFile(path, &error)) {
            // An editor showing nothing under the file's name would overwrite the file with nothing
            // on the next save.
            child->close();
            ShowMessageBox(DocumentMessage(QStringLiteral("file_not_read"),
                                           QStringLiteral("Die Datei \"%s\" konnte nicht gelesen werden."),
                                           path, true) +
                               QStringLiteral("\r\n") + error,
                           AppName, mb::OK | mb::ICONERROR);
            return nullptr;
        }
        // Every key and every paint lays out a whole line: very long ones are slow to work in, and
        // slower still when coloured. Said once, when the file is opened; such lines are not wrapped.
        constexpr long kLongLine = 100000;
        if (LongestLineCharacters(memo, kLongLine) > 0) {
            memo->setWrapMode(QsciScintilla::WrapNone);
            if (memo->highlighter()) {
                // The editor is not drawn while the question waits: drawing lays out the long line
                // (seconds for a few MB), and the answer decides which colours it is laid out in.
                memo->setUpdatesEnabled(false);
                const auto drawAgain = qScopeGuard([memo] { memo->setUpdatesEnabled(true); });
                const QString q = DocumentMessage(
                    QStringLiteral("long_lines"),
                    QStringLiteral(
                        "Die Datei \"%s\" enthält Zeilen mit mehr als 100.000 Zeichen.%nMit "
                        "Syntaxhervorhebung wird die Arbeit in solchen Zeilen sehr langsam.%nSoll die "
                        "Datei ohne Syntaxhervorhebung geöffnet werden?"),
                    QFileInfo(path).fileName(), true);
                if (ShowMessageBox(q, AppName, mb::YESNO | mb::ICONQUESTION) == IDYES)
                    SetHighlighter(memo, 0);
            }
        }
        MRUAdd(MRUFileList, path);
        UpdateRecentFileMenus();
        // The PHP variable scan the parser asked for ran on the empty editor. The variables are needed
        // once the user types: the loaded text is scanned after the window has shown it, copied to the
        // scanner in pieces between events. The scanner serves the current editor; a document that
        // is no longer current by then is scanned when it becomes current again.
        if (autoChoice && DMLorvin && DMLorvin->ScanPHP && memo->InfoSet().Parser() == 3)
            QTimer::singleShot(0, memo, [this, memo] {
                if (DMLorvin && DMLorvin->ScanPHP && memo->InfoSet().Parser() == 3 && ActiveSynMemo() == memo)
                    DMLorvin->ScanEditor(memo);
            });
    }
    memo->setModified(false);
    child->setWindowModified(false);

    // Window order.
    if (DocumentWindows().size() > 1) {
        if (restoreLast && previous) {
            m_mdi->setActiveSubWindow(previous);
        } else if (!restoreLast && SendBackNewChild && topBefore) {
            child->lower();
            m_mdi->setActiveSubWindow(topBefore);
            child->lower();
        }
    }
    d.idle.start();
    return child;
}

TMDISingleChild* TMainForm::NewUntitledEditor() {
    return NewEditorChild(QString());
}

bool TMainForm::NewPictureChild(const QString& path, QString* error) {
    auto* child = new TMDIPictureChild;
    if (!child->LoadPicture(path)) {
        if (error)
            *error = child->LastError();
        delete child;
        return false;
    }
    child->setWindowTitle(qfFileNames::displayName(QFileInfo(path).fileName()));
    if (QMenu* popup = Commands().menu("GfxPopup")) {
        child->QuenfordPicture()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(child->QuenfordPicture(), &QWidget::customContextMenuRequested, popup,
                [popup, child](const QPoint& pos) {
                    // The display-mode items act on the picture the menu was opened on.
                    popup->setProperty("LvPopupOwner", QVariant::fromValue<QObject*>(child));
                    popup->popup(child->QuenfordPicture()->mapToGlobal(pos));
                });
    }
    addDocumentWindow(child);
    SetChildIcon(child, path);
    return true;
}

TMDIPictureChild* TMainForm::NewEmptyPictureChild() {
    auto* child = new TMDIPictureChild;
    if (QMenu* popup = Commands().menu("GfxPopup")) {
        child->QuenfordPicture()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(child->QuenfordPicture(), &QWidget::customContextMenuRequested, popup,
                [popup, child](const QPoint& pos) {
                    // The display-mode items act on the picture the menu was opened on.
                    popup->setProperty("LvPopupOwner", QVariant::fromValue<QObject*>(child));
                    popup->popup(child->QuenfordPicture()->mapToGlobal(pos));
                });
    }
    addDocumentWindow(child);
    SetChildIcon(child, QString());
    return child;
}

TMDIBrowserChild* TMainForm::NewBrowserChild(const QString& name) {
    auto* child = new TMDIBrowserChild;
    child->setWindowTitle(
        name + QStringLiteral(" - ") +
        LangText(QStringLiteral("Misc"), QStringLiteral("Preview"), QStringLiteral("Vorschau")));
    addDocumentWindow(child);
    SetChildIcon(child, QString());
    SetActiveSynMemo(nullptr, false);
    return child;
}

// ---- The current editor ---------------------------------------------------------------------------

TlvMemo* TMainForm::ActiveSynMemo() const {
    return m_docs ? m_docs->current.data() : nullptr;
}

bool TMainForm::HasEditor() const {
    return docs().hasEditor;
}
bool TMainForm::HasChildren() const {
    return docs().hasChildren;
}
bool TMainForm::EditorWithChildren() const {
    return docs().editorWithChildren;
}

QString TMainForm::GetMemoFileName(const TlvMemo* memo) const {
    return memo ? memo->InfoSet().FileName() : QString();
}

void TMainForm::ClearInspectorRoot() {
    if (auto* inspector = Services().Get<LorvinCommands::IInspector>())
        inspector->Clear();
}

namespace {

void check(const TMainForm* f, const char* name, bool on) {
    if (QAction* a = DocumentAction(f, QString::fromLatin1(name)))
        if (a->isChecked() != on)
            a->setChecked(on);
}

void selectBox(const TMainForm* f, const char* name, int index) {
    if (QComboBox* box = f->Commands().comboBox(name)) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    }
}

} // namespace

void TMainForm::SetActiveSynMemo(TlvMemo* memo, bool force) {
    auto& d = docs();
    if (d.dying || QCoreApplication::closingDown())
        return;
    if (memo == d.current.data() && !force)
        return;
    try {
        const TDocumentKind kind = DocumentKindOfWindow(ActiveDocumentWindow());
        d.hasEditor = memo != nullptr;
        d.hasChildren = !DocumentWindows().isEmpty();
        d.editorWithChildren = d.hasEditor && d.hasChildren;
        const bool projectActive = kind == TDocumentKind::Project;

        if (memo != d.current.data() || !d.currentWatch) {
            d.currentWatch.reset();
            if (memo)
                d.currentWatch = std::make_unique<TCurrentEditorWatch>(memo, &d.idle);
        }
        if (memo) {
            d.current = memo;
            InspectorActive = false;
            ClearInspectorRoot();
            InspectorActive = true;
            if (kind == TDocumentKind::Editor || kind == TDocumentKind::Script ||
                kind == TDocumentKind::Console || projectActive) {
                // SetHighlighter keeps the memo's lexer when the index is unchanged: a new one
                // would restyle the whole document at every window switch.
                SetParser(memo, memo->InfoSet().Parser());
                SetHighlighter(memo, memo->InfoSet().Highlighter());
            }
        } else {
            ClearInspectorRoot();
            selectBox(this, "Box_Parser", 0);
            selectBox(this, "Box_Highlighter", 0);
            for (const char* n : viewToggles)
                check(this, n, false);
            d.current = nullptr;
        }

        UpdateCommandStates();
        noteCurrentDocument();
        d.idle.start();
    } catch (const std::exception& e) {
        ReportException(e, QStringLiteral("Error in \"SetActiveSynMemo( )\"."), nullptr, true);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"SetActiveSynMemo( )\"."), nullptr, true);
    }
}

void TMainForm::UpdateWindowActions() {
    docs().hasChildren = !DocumentWindows().isEmpty();
    UpdateCommandStates();
}

TEnableContext TMainForm::CurrentEnableContext() const {
    auto& d = docs();
    TlvMemo* memo = d.current;
    const TDocumentKind kind = DocumentKindOfWindow(ActiveDocumentWindow());
    const bool children = !DocumentWindows().isEmpty();
    TEnableContext c;
    c.hasEditor = memo != nullptr;
    c.editorReadOnly = memo && memo->isReadOnly();
    c.editorInWindow = c.hasEditor && children;
    c.scriptWindow = kind == TDocumentKind::Script;
    c.projectWindow = children && kind == TDocumentKind::Project;
    c.pictureWindow = kind == TDocumentKind::Picture;
    c.children = children;
    c.clipboardContent = d.clipboardUsable;
    c.recentFiles = !MRUFileList.isEmpty();
    c.recentProjects = !MRUProjectsList.isEmpty();
    ProjectTabContext(c);
    if (m_host) {
        using LorvinCommands::TFact;
        c.signature = m_host->Fact(TFact::Signature);
        c.ftpConnected = m_host->Fact(TFact::FtpConnected);
        c.ftpDownloading = m_host->Fact(TFact::FtpDownloading);
        c.ftpFiles = m_host->Fact(TFact::FtpFilesChosen);
        c.ftpFolders = m_host->Fact(TFact::FtpFoldersChosen);
        c.ftpLog = m_host->Fact(TFact::FtpLog);
        c.ftpTransfer = m_host->Fact(TFact::FtpTransfer);
        c.assistantAvailable = m_host->Fact(TFact::AssistantAvailable);
        c.assistantLoaded = m_host->Fact(TFact::AssistantLoaded);
        c.assistantVisible = m_host->Fact(TFact::AssistantVisible);
        c.helpFile = m_host->Fact(TFact::HelpFile);
        c.colourAtCaret = m_host->Fact(TFact::ColourAtCaret);
        c.previewAvailable = m_host->Fact(TFact::PreviewAvailable);
    }
    if (memo) {
        c.canUndo = memo->isUndoAvailable();
        c.canRedo = memo->isRedoAvailable();
        c.selection = memo->hasFocus() && memo->hasSelection();
        // Whenever the clipboard holds text, wherever the keyboard focus is at the moment.
        c.canPaste = !memo->isReadOnly() && d.clipboardText;
        c.textNotBlank = textNotBlank(memo);
        c.hasHighlighter = SynHighlighterBindingOf(memo) != nullptr;
        c.fontSize = memo->font().pointSize();
    }
    return c;
}

void TMainForm::ActionListUpdate() {
    auto& d = docs();
    if (d.dying || d.updateDepth > 0 || QCoreApplication::closingDown())
        return;
    ++d.updateDepth;
    try {
        TlvMemo* memo = d.current;
        QMdiSubWindow* active = ActiveDocumentWindow();
        const TDocumentKind kind = DocumentKindOfWindow(active);
        d.hasEditor = memo != nullptr;
        d.hasChildren = !DocumentWindows().isEmpty();
        d.editorWithChildren = d.hasEditor && d.hasChildren;

        // The document list hears of the current document first (its watchers, the preview among
        // them, may change facts), then the rules are evaluated once; requests made until here are
        // answered by this evaluation.
        noteCurrentDocument();
        UpdateCommandStates();
        d.idle.stop();

        int icon = -1;
        QString name;
        if (d.editorWithChildren) {
            setPanelText(StatusPanel(0),
                         QString::asprintf("%6d:%3d", memo->caretLine(), memo->caretColumn()));
            setPanelText(StatusPanel(3),
                         memo->insertMode()
                             ? LangText(QStringLiteral("Misc"), QStringLiteral("InsertMode"),
                                        QStringLiteral("Einfügen"))
                             : LangText(QStringLiteral("Misc"), QStringLiteral("OverwriteMode"),
                                        QStringLiteral("Überschreiben")));
            name = memo->InfoSet().FileName();
            icon = kind == TDocumentKind::Console ? 11 : memo->isModified() ? 29 : 88;
            check(this, "view_gutter", memo->marginWidth(0) > 0 || memo->marginWidth(1) > 0);
            check(this, "view_linenums", memo->marginLineNumbers(0) && memo->marginWidth(0) > 0);
            check(this, "view_SpecialChars", memo->whitespaceVisibility() != QsciScintilla::WsInvisible);
            check(this, "view_WordWrap", memo->wrapMode() != QsciScintilla::WrapNone);
        } else {
            setPanelText(StatusPanel(0), QString());
            setPanelText(StatusPanel(3), QString());
            if (!active) {
                icon = -1;
            } else if (kind == TDocumentKind::Project) {
                icon = 81;
                if (auto* e = qobject_cast<TMDIEditorChild*>(active))
                    name = e->getFileName();
            } else if (auto* p = qobject_cast<TMDIPictureChild*>(active)) {
                icon = 66;
                name = p->FileName();
            } else if (auto* b = qobject_cast<TMDIBrowserChild*>(active)) {
                icon = 128;
                name = b->PreviewFile;
            } else {
                icon = 139;
            }
        }
        if (TStatusPanel* p = StatusPanel(4)) {
            name = qfFileNames::displayName(name);
            setPanelText(p, name);
            if (p->toolTip() != name)
                p->setToolTip(name);
            if (icon != d.panelIconIndex)
                p->setIcon(panelIcon(icon));
        }
        d.panelIconIndex = icon;
    } catch (...) {
        // The clipboard or an editor refused an answer: nothing is taken from them this time.
        d.clipboardUsable = false;
    }
    --d.updateDepth;
}

// ---- Window arrangement -----------------------------------------------------------------------------

namespace {

void tile(QMdiArea* mdi, TTileMode mode) {
    QList<QMdiSubWindow*> windows;
    // Topmost first, as the windows lie; minimised windows keep their place among the icons.
    const auto stack = mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        QMdiSubWindow* w = *it;
        if (w->isMaximized())
            w->showNormal();
        if (!w->isMinimized() && w->isVisible())
            windows << w;
    }
    const QList<QRect> rects = TileRects(mdi->viewport()->rect(), int(windows.size()), mode);
    for (int i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(rects[i]);
}

} // namespace

void TMainForm::mdi_TileHExecute() {
    tile(m_mdi, TTileMode::Horizontal);
}

void TMainForm::mdi_TileVExecute() {
    tile(m_mdi, TTileMode::Vertical);
}

void TMainForm::mdi_CascadeExecute() {
    // Back to front, so the active window ends up in front at the last offset.
    QList<QMdiSubWindow*> windows;
    const auto stack = m_mdi->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow* w : stack) {
        if (w->isMaximized())
            w->showNormal();
        if (!w->isMinimized() && w->isVisible())
            windows << w;
    }
    const int step = std::max(m_mdi->style()->pixelMetric(QStyle::PM_TitleBarHeight), 16) + 4;
    const QList<QRect> rects = CascadeRects(m_mdi->viewport()->rect(), int(windows.size()), step);
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(rects[i]);
        windows[i]->raise();
    }
}

void TMainForm::mdi_closeExecute() {
    try {
        // A window already on its way out is no longer in the list the MDI area gives.
        if (QPointer<QMdiSubWindow> w = ActiveDocumentWindow())
            w->close();
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"mdi_closeExecute( )\"."), nullptr, false);
    }
}

void TMainForm::mdi_closeallExecute() {
    // Back to front, as the windows are stacked.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* w : DocumentWindowsBackToFront())
        windows << w;
    for (const QPointer<QMdiSubWindow>& w : windows)
        if (w)
            w->close();
}

void TMainForm::mdi_minimizeallExecute() {
    const auto windows = DocumentWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TMainForm::mdi_maximizeallExecute() {
    if (QMdiSubWindow* w = ActiveDocumentWindow())
        w->showMaximized();
}

void TMainForm::mdi_normalizeallExecute() {
    for (QMdiSubWindow* w : DocumentWindows())
        if (w->isMinimized() || w->isMaximized())
            w->showNormal();
    mdi_CascadeExecute();
}

void TMainForm::UpdateWindowList() {
    Commands().clearGroup("MDIWindowList");
    QMdiSubWindow* active = ActiveDocumentWindow();
    int n = 0;
    for (QMdiSubWindow* w : DocumentWindows()) {
        ++n;
        QString title = w->windowTitle();
        title.remove(QStringLiteral("[*]"));
        auto* item = new QAction((n < 10 ? QStringLiteral("&%1 ").arg(n) : QString()) + title, this);
        item->setCheckable(true);
        item->setChecked(w == active);
        QPointer<QMdiSubWindow> target = w;
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
        Commands().addToGroup("MDIWindowList", item);
    }
}
