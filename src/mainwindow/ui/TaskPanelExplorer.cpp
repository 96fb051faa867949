/*
 * Runs the side panel of the main window: a folder tree with a file list below it, and a page of
 * tags to insert into the active document. A new current folder in the tree, whether clicked,
 * typed or chosen as a favourite, reaches treeFocusChanged, which sets m_listFolder, moves the
 * watcher there and refills the list. Later changes on disk are merged into the rows by the list's
 * fixed order. ConnectTaskPanelActions creates the object and needs the form's widgets to exist by
 * then, since the pages are built into them. Tree and list stay disabled until ActivateExplorer.
 */
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/ExplorerFolderModel.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/commands/ShellServices.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMatchPattern.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDockWidget>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using LorvinCommands::TCommandHost;

namespace {

const QString kSection = QStringLiteral("TaskPanelExplorer");

// The German text is decoded as UTF-8 because it can hold umlauts; the key is plain Latin-1.
QString text(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

// The program's own files: UTF-8 with a byte-order mark, else Windows-1252.
QString readOwnTextFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty text, just like an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(4 * 1024 * 1024); // a tag file is small; a huge one is cut
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return qfCodec::decode(bytes);
}

// An inserted tag has to carry the line ends of its document, or the document would end up with
// mixed ones. The default branch covers the Windows mode.
QString lineBreakOf(const TlvMemo* memo) {
    switch (memo->eolMode()) {
    case QsciScintilla::EolUnix:
        return QStringLiteral("\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

// The file list's rows carry no icon: the delegate takes it from the per-type cache when a row is
// drawn, so a folder of thousands of files costs a handful of icon look-ups.
class TFileIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // RefreshExplorerList sets this role on its note row. File rows have no value there, and
        // an invalid variant converts to false.
        if (index.data(Qt::UserRole + 1).toBool())
            return; // the note on an unreadable folder
        option->icon = TExplorerIcons::ForFile(index.data(Qt::DisplayRole).toString());
        // The base class sets this bit only for an item with a decoration of its own; without it
        // the style draws no icon.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

// The list's order: names without regard to case, equal ones by case.
bool listsBefore(const QString& a, const QString& b) {
    // The second compare makes the order total: README and Readme tie in the first and are then
    // ordered by code unit, README first. So compareListed gives 0 only for identical names, which
    // UpdateExplorerList needs to match a row with a name.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

int compareListed(const QString& a, const QString& b) {
    return listsBefore(a, b) ? -1 : listsBefore(b, a) ? 1 : 0;
}

// A name with its sort key: each character case-folded as the case-blind compare folds it, so
// comparing keys character by character gives that compare's order without folding again for every
// pair. A name the key cannot stand for (one with surrogate pairs) is compared as it is.
struct TListedName {
    QString key;
    QString name;
    bool keyed = true;

    explicit TListedName(const QString& n) : key(n), name(n) {
        // Writing through the loop detaches key from the string it shares with name, so name keeps
        // its spelling.
        for (QChar& c : key) {
            const char32_t folded = QChar::toCaseFolded(c.unicode());
            // A surrogate is half a character and cannot be folded alone, and a result above
            // 0xFFFF does not fit one QChar. The key is left partly folded here and must not be
            // compared; keyed tells listedBefore so.
            if (c.isSurrogate() || folded > 0xFFFF) {
                keyed = false;
                return;
            }
            c = QChar(char16_t(folded));
        }
    }
};

bool listedBefore(const TListedName& a, const TListedName& b) {
    // One name without a key sends the pair through the folding compare. Both ways have to give
    // the same order, or std::sort would work with a contradictory one. B.txt and a.txt have the
    // keys b.txt and a.txt, so a.txt comes first either way.
    if (!a.keyed || !b.keyed)
        return listsBefore(a.name, b.name);
    const int c = QStringView(a.key).compare(QStringView(b.key));
    return c != 0 ? c < 0 : a.name < b.name;
}

// Counts the cache misses of ForFile, not its calls.
int g_iconLookups = 0;

} // namespace

QIcon TExplorerIcons::Folder() {
    // Made at the first call rather than at program load, because icons need the application
    // object to exist.
    static const QIcon folder = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    return folder;
}

QIcon TExplorerIcons::ForFile(const QString& fileName) {
    static QHash<QString, QIcon> cache;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The key is the last extension in lower case: Photo.JPG gives jpg and archive.tar.gz gives
    // gz. README and .profile both give the empty key, since a dot at position 0 starts a hidden
    // name and not an extension.
    const QString key = dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    ++g_iconLookups;
    static const QMimeDatabase mimes;
    // Matching by extension never opens the file. The first file of a type decides the icon for
    // all later ones with the same key.
    const QMimeType type = key.isEmpty() ? mimes.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                         : mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The theme is asked for the exact type, then for its general kind; the icon provider steps in
    // when the theme has neither. The result is cached whichever step gave it.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    cache.insert(key, icon);
    return icon;
}

int TExplorerIcons::Lookups() {
    return g_iconLookups;
}

TTaskPanelExplorer::TTaskPanelExplorer(TMainForm* form, TCommandHost& host)
    : QObject(form), m_form(form), m_host(host) {
    // The function TaskPanelExplorer finds this object by its name among the form's direct
    // children, so name and parent belong together with that look-up.
    setObjectName(QStringLiteral("TaskPanelExplorer"));
    buildFilesPage();
    buildTagsPage();
    // Files written one after another into the shown folder: the list follows at most a few
    // times a second, and only the rows that came or went change.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(300);
    connect(&m_changeTimer, &QTimer::timeout, this, &TTaskPanelExplorer::UpdateExplorerList);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& dir) {
        // A running timer is not restarted: a steady stream of changes would otherwise push the
        // update off for as long as it lasts. The compare drops a late report about a folder that
        // has been left.
        if (dir == m_listFolder && !m_changeTimer.isActive())
            m_changeTimer.start();
    });
}

TTaskPanelExplorer::~TTaskPanelExplorer() = default;

void TTaskPanelExplorer::buildFilesPage() {
    auto* top = m_form->findChild<QWidget*>(QStringLiteral("FilePan_Top"));
    auto* bottom = m_form->findChild<QWidget*>(QStringLiteral("FilePan_Bottom"));
    m_filterBox = m_form->findChild<QComboBox*>(QStringLiteral("FileFilterBox"));
    // Without both frames nothing is built, which is why the other methods test the tree, the list
    // and the location box before they use them.
    if (!top || !bottom)
        return;

    auto* topLayout = qobject_cast<QVBoxLayout*>(top->layout());
    if (!topLayout) {
        // A widget accepts a new layout only after its old one is deleted.
        delete top->layout();
        topLayout = new QVBoxLayout(top);
    }
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(2);

    m_location = new QComboBox(top);
    m_location->setObjectName(QStringLiteral("VEComboBox"));
    m_location->setEditable(true);
    // The box adds nothing by itself. locationEntered inserts a folder once BrowseTo has reached
    // it, so mistyped paths do not collect here.
    m_location->setInsertPolicy(QComboBox::NoInsert);
    m_location->setMaxCount(20);
    auto* completionModel = new QFileSystemModel(m_location);
    // Completion offers folders alone, although locationEntered also accepts the path of a file.
    completionModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    completionModel->setRootPath(QString());
    auto* completer = new QCompleter(completionModel, m_location);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_location->setCompleter(completer);
    connect(m_location->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { locationEntered(m_location->currentText()); });
    connect(m_location, &QComboBox::textActivated, this, &TTaskPanelExplorer::locationEntered);
    topLayout->addWidget(m_location);

    m_treeModel = new TExplorerFolderModel(this);
    m_tree = new QTreeView(top);
    m_tree->setObjectName(QStringLiteral("VETV"));
    m_tree->setModel(m_treeModel);
    m_tree->header()->hide();
    m_tree->setEnabled(false); // switched on at the first show
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TTaskPanelExplorer::showTreeMenu);
    connect(m_treeModel, &TExplorerFolderModel::directoryLoaded, this, [this](const QString& dir) {
        if (m_scrollTarget.isEmpty() || !m_tree)
            return;
        // The parent counts because its load brings the target's row, the target because its own
        // load adds rows below it. For /srv/www/site the reports on /srv/www and /srv/www/site
        // pass; the one on /srv does not.
        if (dir != m_scrollTarget && dir != QFileInfo(m_scrollTarget).absolutePath())
            return;
        // The view lays out what has come in first; the scroll waits for that.
        QTimer::singleShot(0, this, [this] {
            // Two loads can each queue a scroll before the first one runs. The first clears the
            // target, so the second does nothing, and folders opened later by hand do not make the
            // tree jump.
            if (!m_scrollTarget.isEmpty() && m_tree)
                m_tree->scrollTo(m_treeModel->index(m_scrollTarget), QAbstractItemView::PositionAtCenter);
            m_scrollTarget.clear();
        });
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TTaskPanelExplorer::treeFocusChanged);
    topLayout->addWidget(m_tree, 1);

    // The list takes the place of the filter row's stretch.
    if (auto* bottomLayout = qobject_cast<QVBoxLayout*>(bottom->layout())) {
        // Runs backwards because takeAt moves the later items down; counting up would skip the one
        // after each removed item. takeAt also hands over ownership, hence the delete.
        for (int i = bottomLayout->count() - 1; i >= 0; --i)
            if (bottomLayout->itemAt(i)->spacerItem())
                delete bottomLayout->takeAt(i);
        m_list = new QListWidget(bottom);
        m_list->setObjectName(QStringLiteral("VELVEx"));
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The view measures one row instead of all, which matters in a folder with thousands of
        // files.
        m_list->setUniformItemSizes(true);
        // The view does not take ownership of a delegate, so the list is made its parent.
        m_list->setItemDelegate(new TFileIconDelegate(m_list));
        m_list->setEnabled(false);
        connect(m_list, &QListWidget::itemActivated, this, &TTaskPanelExplorer::openListItem);
        bottomLayout->addWidget(m_list, 1);
    }
    if (m_filterBox)
        connect(m_filterBox, &QComboBox::currentIndexChanged, this, &TTaskPanelExplorer::FileFilterBoxChange);
}

void TTaskPanelExplorer::buildTagsPage() {
    QTabWidget* pages = m_form->FolderPages();
    if (!pages)
        return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Sheet_Tags"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tagFiles = new QComboBox(page);
    m_tagFiles->setObjectName(QStringLiteral("TagList_CB"));
    m_tagList = new QListWidget(page);
    m_tagList->setObjectName(QStringLiteral("TagListBox"));
    m_tagList->setToolTip(text("TagListHint", "Doppelklick fügt den Tag im aktiven Dokument ein"));
    layout->addWidget(m_tagFiles);
    layout->addWidget(m_tagList, 1);
    // addTab takes ownership of the page. It goes behind the existing tabs, so page 0, which the
    // favourites switch to, keeps its place.
    pages->addTab(page, text("TagsPage", "Tags"));
    connect(m_tagFiles, &QComboBox::textActivated, this, &TTaskPanelExplorer::ShowTagFile);
    // One insert per user action: a double-click (which also activates the row) or Return.
    connect(m_tagList, &QListWidget::itemDoubleClicked, this, [this] { TagListBoxDblClick(); });
    m_tagList->installEventFilter(this);
}

bool TTaskPanelExplorer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tagList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad's Enter count. The event is swallowed so that
        // the list does not act on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TagListBoxDblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Life cycle ---------------------------------------------------------------------------------------

void TTaskPanelExplorer::SetupExplorer() {
    // The model starts reading the file system only when the explorer is switched on.
}

void TTaskPanelExplorer::ActivateExplorer() {
    // A second call does nothing until DeactivateExplorer has cleared m_active.
    if (!m_tree || m_active)
        return;
    const TBusyCursorGuard busy;
    // Has to be set before BrowseTo below, because treeFocusChanged puts a folder under watch only
    // while this is true.
    m_active = true;
    m_treeModel->setWatching(true);
    m_tree->setEnabled(true);
    if (m_list)
        m_list->setEnabled(true);
    // Comes before BrowseTo, so that the start folder is listed through the chosen masks at once.
    // While no folder is set, the refresh it causes lists nothing.
    if (m_filterBox)
        FileFilterBoxChange(m_filterBox->currentIndex());
    const bool restore = Options().Get(Opt::Options_OpenLastActiveDir);
    const QString start = m_form->StartDir;
    // The home folder is used when the option is off, when no start folder is known, and when that
    // folder cannot be shown.
    if (!(restore && !start.isEmpty() && BrowseTo(start)))
        BrowseTo(QDir::homePath());
}

void TTaskPanelExplorer::DeactivateExplorer() {
    m_active = false;
    // An update still waiting would otherwise read the folder after the switch-off.
    m_changeTimer.stop();
    if (m_treeModel)
        m_treeModel->setWatching(false);
    // Qt prints a warning when it is asked to remove an empty list of paths.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (m_tree)
        m_tree->setEnabled(false);
    if (m_list)
        m_list->setEnabled(false);
}

// ---- Explorer -----------------------------------------------------------------------------------------

void TTaskPanelExplorer::FileFilterBoxChange(int index) {
    // Stored before the refresh, because listedNames reads the masks from m_filter.
    m_filter = ExplorerFilterMasks(m_form->BuildFileFilter(1), index);
    if (m_filterBox)
        m_filterBox->setToolTip(m_filterBox->currentText());
    // UpdateExplorerList would not do here: it treats the names already shown as known, so files
    // that the new masks exclude would stay in the list.
    RefreshExplorerList();
}

QStringList TTaskPanelExplorer::listedNames(const QSet<QString>& known) const {
    QStringList names;
    // No folder chosen yet; QDir would take the empty path for the current directory.
    if (m_listFolder.isEmpty())
        return names;
    const QStringList entries =
        QDir(m_listFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // A name listed already has passed the filter; only new ones are matched against its masks.
    const TFileMaskList masks(m_filter);
    // QDir was told not to sort, since the list has its own order. Names that pass get their key
    // once here, before the many compares of the sort.
    std::vector<TListedName> listed;
    listed.reserve(size_t(entries.size()));
    for (const QString& name : entries)
        if (known.contains(name) || masks.Matches(name))
            listed.emplace_back(name);
    std::sort(listed.begin(), listed.end(), listedBefore);
    names.reserve(qsizetype(listed.size()));
    for (const TListedName& l : listed)
        names << l.name;
    return names;
}

QListWidgetItem* TTaskPanelExplorer::newListItem(const QString& name) const {
    auto* item = new QListWidgetItem(name);
    // A root such as / already ends with a slash, and a second one would give //name. The full
    // path kept in UserRole is what openListItem opens and what a refresh uses to find the
    // selected file again.
    const QString path = m_listFolder.endsWith(u'/') ? m_listFolder + name : m_listFolder + u'/' + name;
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    return item;
}

void TTaskPanelExplorer::RefreshExplorerList() {
    if (!m_list)
        return;
    // The rebuild reads the folder itself, so a waiting update has nothing left to do.
    m_changeTimer.stop();
    // The view stays where it was: same scroll position, same file selected.
    const int scroll = m_list->verticalScrollBar()->value();
    // The full path is kept, not the name: index.html selected in one folder must not select the
    // index.html of the next.
    const QString selected =
        m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString() : QString();
    // Keeps the view from repainting for each row added.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_names = listedNames({});
    for (const QString& name : m_names) {
        QListWidgetItem* item = newListItem(name);
        m_list->addItem(item);
        if (item->data(Qt::UserRole).toString() == selected)
            m_list->setCurrentItem(item);
    }
    // An empty list would look like an empty folder: say that it could not be read.
    if (m_names.isEmpty() && !m_listFolder.isEmpty() && !IsFolderReadable(m_listFolder)) {
        auto* hint = new QListWidgetItem(text("unreadable", "Der Ordner kann nicht gelesen werden."), m_list);
        // Without flags the note cannot be selected or activated, so it does not reach
        // openListItem as a file.
        hint->setFlags(Qt::NoItemFlags);
        hint->setData(Qt::UserRole + 1, true);
        QFont f = hint->font();
        f.setItalic(true);
        hint->setFont(f);
    }
    m_list->verticalScrollBar()->setValue(scroll);
    m_list->setUpdatesEnabled(true);
}

void TTaskPanelExplorer::UpdateExplorerList() {
    if (!m_list)
        return;
    // Both sides are in the list's order: one walk removes the rows that went and inserts the ones
    // that came; every other row stays as it is.
    const QStringList names = listedNames(QSet<QString>(m_names.cbegin(), m_names.cend()));
    // Changes that leave the set of names alone, or that concern files outside the masks, end here
    // without touching a row.
    if (names == m_names)
        return;
    m_names = names;
    int row = 0;
    qsizetype next = 0;
    // With rows a, c, d and names a, b, d: a matches; c is greater than b, so b is inserted before
    // it; c is smaller than d, so c is removed; d matches. The note on an unreadable folder
    // matches no file name and is removed like a file that went.
    while (row < m_list->count() || next < names.size()) {
        // Past the last row the remaining names are inserted, past the last name the remaining
        // rows are removed. These tests come first, so neither list is read beyond its end.
        const int c = row == m_list->count() ? 1
                      : next == names.size() ? -1
                                             : compareListed(m_list->item(row)->text(), names[next]);
        if (c == 0) {
            ++row;
            ++next;
        } else if (c < 0) {
            // takeItem gives up ownership, so the row is deleted here. The row number stays,
            // because the next row moves up into its place.
            delete m_list->takeItem(row);
        } else {
            m_list->insertItem(row++, newListItem(names[next++]));
        }
    }
}

// Makes the folder current in the tree; the list follows through treeFocusChanged, which that
// change calls directly. An empty path, one that is no folder and one the model does not know give
// false and leave tree and list as they were.
bool TTaskPanelExplorer::BrowseTo(const QString& folder) {
    if (!m_tree || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString path = QFileInfo(folder).absoluteFilePath();
    QModelIndex index = m_treeModel->index(path);
    if (!index.isValid())
        return false;
    // Outside a custom root the folder cannot be shown: the whole tree comes back first.
    bool under = !m_tree->rootIndex().isValid();
    // Climbs from the folder until it meets the view's root; an invalid root means that the whole
    // tree is shown and needs no search. With /srv/www as root, /srv/www/site meets it one step
    // up, while /srv/data never does.
    for (QModelIndex p = index; !under && p.isValid(); p = p.parent())
        under = p == m_tree->rootIndex();
    if (!under)
        ma_FolderFavRootDesktopExecute();
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_tree->expand(p);
    m_tree->setCurrentIndex(index);
    m_tree->expand(index);
    m_tree->scrollTo(index);
    // The model reads the folders on the way there in the background; once they are in, the tree
    // scrolls to the folder again.
    m_scrollTarget = path;
    if (m_listFolder != path) { // a folder the tree had selected already
        m_listFolder = path;
        RefreshExplorerList();
    }
    return true;
}

void TTaskPanelExplorer::treeFocusChanged() {
    const QString path = m_treeModel->filePath(m_tree->currentIndex());
    // An index without a path changes nothing: list, location box and watcher keep their folder.
    if (path.isEmpty())
        return;
    m_form->LastActiveDir = path;
    if (m_location) {
        // Text set by code does not emit textActivated, so this does not lead back into
        // locationEntered.
        m_location->setEditText(path);
        m_location->setToolTip(path);
    }
    // One folder is watched at a time, so the previous one goes before the new one is added.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_listFolder = path;
    // BrowseTo can run while the explorer is switched off; the folder is then listed but not
    // watched.
    if (m_active)
        m_watcher.addPath(path);
    RefreshExplorerList();
}

void TTaskPanelExplorer::openListItem(QListWidgetItem* item) {
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    // The file may have gone since the list was last read.
    if (!QFileInfo(path).isFile())
        return;
    // Qt does not support exceptions that leave a slot and pass through its event loop, so they
    // end here in the error log.
    try {
        m_host.OpenFile(path);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Error opening File from FileListView.\r\n") +
                     QString::fromLocal8Bit(e.what()),
                 true, true);
    }
}

void TTaskPanelExplorer::locationEntered(const QString& entered) {
    QString path = entered.trimmed();
    // The tilde is a shell notation that QFileInfo does not know: ~/site becomes the home folder
    // plus /site.
    if (path.startsWith(QLatin1String("~")))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo fi(path);
    if (fi.isDir()) {
        // A folder goes to the top of the box once it has been reached and if it is not there yet;
        // with 20 entries the last one drops out. Text that names neither a folder nor a file is
        // ignored.
        if (BrowseTo(fi.absoluteFilePath()) && m_location && m_location->findText(fi.absoluteFilePath()) < 0)
            m_location->insertItem(0, fi.absoluteFilePath());
    } else if (fi.isFile()) {
        BrowseTo(fi.absolutePath());
        m_host.OpenFile(fi.absoluteFilePath());
    }
}

// ---- Favourites ---------------------------------------------------------------------------------------

void TTaskPanelExplorer::BuildFolderFavourites() {
    TMainFormCommands& commands = m_form->Commands();
    // Emptied before the test for settings, so that no old entries remain when there is nothing to
    // read.
    commands.clearGroup("lsFolderFavs");
    if (!SettingsStore)
        return;
    const QList<TFolderFav> favs = ReadFolderFavItems(*SettingsStore);
    for (int i = 0; i < favs.size(); ++i) {
        auto* a = new QAction(QIcon::fromTheme(QStringLiteral("folder")), favs[i].first, m_form);
        a->setObjectName(QStringLiteral("TSB_FolderFavItem%1").arg(i));
        a->setData(i);
        a->setToolTip(favs[i].second);
        a->setStatusTip(favs[i].second);
        // The action remembers a position, not a folder, and the click reads the stored list
        // again. Each change of the stored favourites therefore needs a rebuild, or an entry would
        // open its neighbour's folder.
        connect(a, &QAction::triggered, this, [this, i] { TSB_FolderFavItemClick(i); });
        commands.addToGroup("lsFolderFavs", a);
    }
}

void TTaskPanelExplorer::TSB_FolderFavItemClick(int index) {
    if (!SettingsStore)
        return;
    const QList<TFolderFav> favs = ReadFolderFavItems(*SettingsStore);
    // The stored list may have become shorter since the entry was made.
    if (index < 0 || index >= favs.size())
        return;
    if (m_form->FolderPages())
        m_form->FolderPages()->setCurrentIndex(0);
    BrowseTo(favs[index].second);
}

void TTaskPanelExplorer::showTreeMenu(const QPoint& pos) {
    // A scroll area reports the position in viewport coordinates, so it fits indexAt as it is, and
    // the mapping to the screen below starts from the viewport too.
    const QModelIndex index = m_tree->indexAt(pos);
    // Runs before the menu opens, because it decides which entries show. A click beside the rows
    // passes an empty path.
    FolderFavPopPopup(index.isValid() ? m_treeModel->filePath(index) : QString());
    if (QMenu* menu = m_host.Menu("FolderFavPop"))
        menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

void TTaskPanelExplorer::FolderFavPopPopup(const QString& path) {
    const bool node = !path.isEmpty();
    // Path and name stay behind for ma_FolderFavAddToExecute and ma_FolderFavRootCustomExecute,
    // which act on the folder the menu was last prepared for.
    m_popupPath = path;
    m_popupName =
        node ? (QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName()) : QString();
    if (QAction* label = m_host.Action("TBX_FolderFav_Sel")) {
        label->setText(m_popupName);
        label->setVisible(node);
    }
    if (QAction* a = m_host.Action("ma_FolderFavAddTo"))
        a->setVisible(node);
    if (QAction* a = m_host.Action("ma_FolderFavRootCustom"))
        a->setVisible(node);
}

void TTaskPanelExplorer::ma_FolderFavAddToExecute() {
    if (m_popupName.isEmpty() || !SettingsStore)
        return;
    QList<TFolderFav> favs = ReadFolderFavItems(*SettingsStore);
    if (!AddFolderFavItem(favs, m_popupName, m_popupPath))
        return;
    // The store comes first, because BuildFolderFavourites reads the list back from it.
    WriteFolderFavItems(*SettingsStore, favs);
    BuildFolderFavourites();
    // The favourites are on disk at once: the settings file is read afresh and only this section
    // is rewritten, so a later crash does not lose them.
    if (!SettingsFile.isEmpty()) {
        // The favourite is in the store and in the menu by now, so a failure from here on affects
        // just this early save.
        try {
            TIniStream disk;
            QString why;
            if (!LoadIniForRewrite(disk, SettingsFile, &why)) {
                // Written back, the file would hold only the favourites.
                LogError(QStringLiteral("[Favourites:] The settings file cannot be read whole (") + why +
                             QStringLiteral("); it is left as it is.\r\nFile: ") + SettingsFile,
                         true, false);
                return;
            }
            WriteFolderFavItems(disk, favs);
            disk.SaveToFile(SettingsFile);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Error saving the folder favourites.\r\n") +
                         QString::fromLocal8Bit(e.what()),
                     true, true);
        }
    }
}

void TTaskPanelExplorer::ma_FolderFavRootCustomExecute() {
    if (m_popupName.isEmpty() || m_popupPath.isEmpty() || !m_tree)
        return;
    const QModelIndex index = m_treeModel->index(m_popupPath);
    if (!index.isValid())
        return;
    // The view alone gets a new root; the model keeps the whole file system. That lets BrowseTo
    // still find a folder outside this root and then bring the full tree back.
    m_tree->setRootIndex(index);
    if (QAction* a = m_host.Action("ma_FolderFavRootCustom"))
        a->setVisible(true);
    if (QAction* a = m_host.Action("ma_FolderFavRootDesktop"))
        a->setVisible(true);
}

void TTaskPanelExplorer::ma_FolderFavRootDesktopExecute() {
    // An invalid root index makes the view show the whole model. The entry for going back is then
    // hidden, as there is nothing to go back from.
    if (m_tree)
        m_tree->setRootIndex(QModelIndex());
    if (QAction* a = m_host.Action("ma_FolderFavRootCustom"))
        a->setVisible(true);
    if (QAction* a = m_host.Action("ma_FolderFavRootDesktop"))
        a->setVisible(false);
}

void TTaskPanelExplorer::ma_FolderFavGotoDocExecute() {
    TlvMemo* memo = m_host.CurrentEditor();
    if (!memo)
        return;
    const QString file = memo->InfoSet().FileName();
    if (file.isEmpty() || !QFileInfo(file).isAbsolute())
        return; // an untitled document has no folder
    const QString folder = QFileInfo(file).absolutePath();
    // Tested before the page is switched, so a folder that has vanished changes nothing on the
    // screen.
    if (!QFileInfo(folder).isDir())
        return;
    if (m_form->FolderPages())
        m_form->FolderPages()->setCurrentIndex(0);
    BrowseTo(folder);
}

// ---- Tags ---------------------------------------------------------------------------------------------

void TTaskPanelExplorer::LoadTagFiles(const QString& folder) {
    QString dir = folder;
    if (!QFileInfo(dir).isDir())
        dir = TagDir;
    // ShowTagFile adds its own slash: /tags// becomes /tags, while the size test keeps a lone /
    // from turning empty.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    m_tagFolder = dir;
    if (!m_tagFiles || !m_tagList)
        return;
    m_tagFiles->clear();
    m_tagList->clear();
    m_tags.clear();
    int first = -1;
    const QStringList files = ListTagFiles(dir, &first);
    m_tagFiles->addItems(files);
    // Without a file to start with, the tag list and m_tags stay empty.
    if (first < 0)
        return;
    m_tagFiles->setCurrentIndex(first);
    // An index set by code does not emit textActivated, so the file has to be shown by hand.
    ShowTagFile(files[first]);
}

void TTaskPanelExplorer::ShowTagFile(const QString& file) {
    // The text is tried as a path first and then as a name in the tag folder. If neither is a
    // file, the tags shown so far stay.
    QString path = file;
    if (!QFileInfo(path).isFile())
        path = m_tagFolder + u'/' + file;
    if (!QFileInfo(path).isFile() || !m_tagList)
        return;
    // m_tags and the rows have to come from the same file, because InsertTag finds the value
    // through the name shown in the row.
    m_tags = ParseTagFile(readOwnTextFile(path));
    m_tagList->clear();
    for (const TTagEntry& e : m_tags)
        m_tagList->addItem(e.name);
}

bool TTaskPanelExplorer::InsertTag(TlvMemo* memo, const QString& name) {
    if (!memo || memo->isReadOnly())
        return false;
    const QString value = TagValue(m_tags, name);
    const TTagInsertion tag = PrepareTagInsertion(value, lineBreakOf(memo));
    // Tested before the undo step is opened, so a tag without text leaves neither a change nor an
    // empty undo step.
    if (tag.text.isEmpty())
        return false;
    // Groups the replacement into one step, so a single undo brings the old selection's text back.
    memo->beginUndoAction();
    // Read before the replacement, which moves the selection. Without a selection this is the
    // caret, and the text is inserted there.
    const long start = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    memo->replaceSelectedText(tag.text);
    // Positions inside the editor count bytes; the caret offset counts characters.
    const long caret = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE,
                                           static_cast<unsigned long>(start), static_cast<long>(tag.caret));
    // With UTF-8 text, a start at byte 10 and an offset of 3 characters into für give byte 14,
    // because ü takes two bytes.
    memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    memo->endUndoAction();
    // The click left the focus in the tag list; typing should go on in the document.
    memo->setFocus();
    return true;
}

void TTaskPanelExplorer::TagListBoxDblClick() {
    if (!m_tagList || !m_tagList->currentItem())
        return;
    // No open document gives a null editor, which InsertTag turns down.
    InsertTag(m_host.CurrentEditor(), m_tagList->currentItem()->text());
}

// ---- Wiring -------------------------------------------------------------------------------------------

TTaskPanelExplorer* TaskPanelExplorer(const TMainForm* form) {
    // Gives null for a null form and also before ConnectTaskPanelActions has run for it.
    return form ? form->findChild<TTaskPanelExplorer*>(QStringLiteral("TaskPanelExplorer"),
                                                       Qt::FindDirectChildrenOnly)
                : nullptr;
}

void ConnectTaskPanelActions(TMainForm* form, TCommandHost& host) {
    auto* explorer = new TTaskPanelExplorer(form, host);
    // The form deletes the explorer as its child, while the callbacks and the service can still be
    // called through the host. The guarded pointer is null from then on, and they do nothing.
    const QPointer<TTaskPanelExplorer> e(explorer);
    host.Connect("ma_FolderFavAddTo", [e] {
        if (e)
            e->ma_FolderFavAddToExecute();
    });
    host.Connect("ma_FolderFavRootCustom", [e] {
        if (e)
            e->ma_FolderFavRootCustomExecute();
    });
    host.Connect("ma_FolderFavRootDesktop", [e] {
        if (e)
            e->ma_FolderFavRootDesktopExecute();
    });
    host.Connect("ma_FolderFavGotoDoc", [e] {
        if (e)
            e->ma_FolderFavGotoDocExecute();
    });
    // The main window reaches the explorer as a service at its creation, first show and close.
    class TExplorerService : public LorvinCommands::IExplorer {
    public:
        explicit TExplorerService(QPointer<TTaskPanelExplorer> e) : m_e(std::move(e)) {}
        void Setup() override {
            if (m_e)
                m_e->SetupExplorer();
        }
        void Activate() override {
            if (m_e)
                m_e->ActivateExplorer();
        }
        void Deactivate() override {
            if (m_e)
                m_e->DeactivateExplorer();
        }

    private:
        QPointer<TTaskPanelExplorer> m_e;
    };
    host.Services().Provide<LorvinCommands::IExplorer>(std::make_shared<TExplorerService>(e));
    explorer->BuildFolderFavourites();
    // The options dialog's favourites page changes the section: the submenu follows.
    QObject::connect(&Options(), &OptionsState::favouritesChanged, explorer, [e] {
        if (e)
            e->BuildFolderFavourites();
    });
    // Unlike the tree and the list, the tags do not wait for ActivateExplorer.
    explorer->LoadTagFiles(TagDir);
}
