/*
 * Serves a tree of folders to Qt views, reading a folder's sub-folders from disk when a view asks
 * for them or a path lookup passes through it. A read folder is entered in m_byPath, which ties
 * its path to its node; while watching is on, the file system watcher follows the same paths.
 * Reported changes gather in m_changed until the timer fires, then each folder's children are
 * merged with a fresh listing, so surviving nodes keep their own children. Both reading and
 * merging rely on one shared sort order.
 */
#include "mainwindow/ui/ExplorerFolderModel.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

#include <algorithm>

namespace {

// Names that differ only in case, such as "Docs" and "docs", fall back to a case-sensitive
// comparison. Distinct names therefore never tie, which the walk in refresh() needs to tell
// removed folders from new ones.
bool folderBefore(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

TExplorerFolderModel::TExplorerFolderModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()),
      m_folderIcon(QFileIconProvider().icon(QAbstractFileIconProvider::Folder)) {
    auto top = std::make_unique<Node>();
    top->name = top->path = QStringLiteral("/");
    top->parent = m_root.get();
    m_root->children.push_back(std::move(top));
    // The hidden root has no path to read, so it counts as fetched from the start; its one child
    // is "/".
    m_root->fetched = true;
    // Files written one after another into a watched folder: its sub-folders are read again at most
    // a few times a second.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(300);
    connect(&m_changeTimer, &QTimer::timeout, this, &TExplorerFolderModel::refreshChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        m_changed.insert(path);
        // A running timer is not restarted, so a steady stream of changes still leads to a refresh
        // after 300 ms instead of postponing it again and again.
        if (!m_changeTimer.isActive())
            m_changeTimer.start();
    });
}

TExplorerFolderModel::~TExplorerFolderModel() = default;

// Folders read before watching was turned on are added here from m_byPath; those read later are
// added by fetch().
void TExplorerFolderModel::setWatching(bool on) {
    m_watching = on;
    if (!on && !m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (on) {
        QStringList paths;
        for (auto it = m_byPath.cbegin(); it != m_byPath.cend(); ++it)
            paths << it.key();
        if (!paths.isEmpty())
            m_watcher.addPaths(paths);
    }
}

// An invalid index stands for the hidden root. Nodes live on the heap, so the pointer in an index
// stays good when siblings are inserted or removed, until the node itself is erased.
TExplorerFolderModel::Node* TExplorerFolderModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// The row is searched for among the siblings and not stored in the node, since refresh() shifts
// rows.
QModelIndex TExplorerFolderModel::indexOf(Node* node) const {
    if (!node || node == m_root.get())
        return {};
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(int(i), 0, node);
    return {};
}

QModelIndex TExplorerFolderModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* p = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TExplorerFolderModel::parent(const QModelIndex& child) const {
    const Node* n = nodeOf(child);
    return n == m_root.get() ? QModelIndex() : indexOf(n->parent);
}

int TExplorerFolderModel::rowCount(const QModelIndex& parent) const {
    return int(nodeOf(parent)->children.size());
}

int TExplorerFolderModel::columnCount(const QModelIndex&) const {
    return 1;
}

// An unread folder claims to have children, so a view can offer to expand it without the disk
// being read.
bool TExplorerFolderModel::hasChildren(const QModelIndex& parent) const {
    const Node* n = nodeOf(parent);
    return !n->fetched || !n->children.empty();
}

bool TExplorerFolderModel::canFetchMore(const QModelIndex& parent) const {
    return !nodeOf(parent)->fetched;
}

void TExplorerFolderModel::fetchMore(const QModelIndex& parent) {
    fetch(nodeOf(parent));
}

QVariant TExplorerFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->name;
    case Qt::DecorationRole:
        return m_folderIcon;
    case Qt::ToolTipRole:
        return n->path;
    default:
        return {};
    }
}

QStringList TExplorerFolderModel::readFolders(const QString& path) {
    ++m_reads;
    // Only folders are asked for: the directory entries' types say which, no file is looked at.
    QStringList names = QDir(path).entryList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end(), folderBefore);
    return names;
}

void TExplorerFolderModel::fetch(Node* node) {
    if (node->fetched)
        return;
    // Set before any signal goes out, so that a view asking again during the insertion does not
    // read the folder twice.
    node->fetched = true;
    const QStringList names = readFolders(node->path);
    m_byPath.insert(node->path, node);
    if (m_watching)
        m_watcher.addPath(node->path);
    if (!names.isEmpty()) {
        beginInsertRows(indexOf(node), 0, int(names.size()) - 1);
        for (const QString& name : names) {
            auto child = std::make_unique<Node>();
            child->name = name;
            // Only "/" ends in a slash: "/" gives "/usr", while "/usr" gives "/usr/lib".
            child->path = node->path.endsWith(u'/') ? node->path + name : node->path + u'/' + name;
            child->parent = node;
            node->children.push_back(std::move(child));
        }
        endInsertRows();
    } else {
        // The expand sign goes once the folder turns out to have no sub-folders.
        const QModelIndex i = indexOf(node);
        emit dataChanged(i, i);
    }
    // The signal is queued until control is back in the event loop, when the node may be gone, so
    // the path is copied.
    const QString path = node->path;
    QMetaObject::invokeMethod(
        this, [this, path] { emit directoryLoaded(path); }, Qt::QueuedConnection);
}

// Has to run before a node is erased: it takes the whole subtree out of m_byPath, where
// refreshChanged() would otherwise find pointers to deleted nodes.
void TExplorerFolderModel::forget(Node* node) {
    for (auto& c : node->children)
        forget(c.get());
    if (node->fetched) {
        m_byPath.remove(node->path);
        m_watcher.removePath(node->path);
    }
}

void TExplorerFolderModel::refresh(Node* node) {
    if (!QFileInfo(node->path).isDir())
        return; // its parent's refresh takes it away
    const QStringList names = readFolders(node->path);
    const QModelIndex parent = indexOf(node);
    // Both sides sorted alike: one walk removes the folders that went and inserts the new ones.
    size_t row = 0;
    qsizetype next = 0;
    while (row < node->children.size() || next < names.size()) {
        // -1 means gone from disk, 1 means new, 0 means unchanged. With children a, c and names b,
        // c: a is removed, b is inserted at row 0, then c matches c at row 1.
        const int c = row == node->children.size() ? 1
                      : next == names.size()       ? -1
                      : node->children[row]->name == names[next]
                          ? 0
                          : (folderBefore(node->children[row]->name, names[next]) ? -1 : 1);
        if (c == 0) {
            ++row;
            ++next;
        } else if (c < 0) {
            beginRemoveRows(parent, int(row), int(row));
            forget(node->children[row].get());
            node->children.erase(node->children.begin() + qsizetype(row));
            endRemoveRows();
        } else {
            auto child = std::make_unique<Node>();
            child->name = names[next++];
            child->path =
                node->path.endsWith(u'/') ? node->path + child->name : node->path + u'/' + child->name;
            child->parent = node;
            beginInsertRows(parent, int(row), int(row));
            node->children.insert(node->children.begin() + qsizetype(row), std::move(child));
            endInsertRows();
            ++row;
        }
    }
}

void TExplorerFolderModel::refreshChanged() {
    // The set is emptied first, so changes reported during the refresh wait for the next round.
    // Nodes are looked up one at a time because refreshing one folder may remove another in the
    // set.
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString& path : changed)
        if (Node* n = m_byPath.value(path))
            refresh(n);
}

// Walks down from "/", reading each level above the target as needed, so the call can insert rows;
// the target's own sub-folders stay unread. "/" itself has no parts and yields the top node.
QModelIndex TExplorerFolderModel::index(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(clean).isDir())
        return {};
    Node* node = m_root->children.front().get();
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        fetch(node);
        Node* next = nullptr;
        for (auto& c : node->children)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next && node->fetched) {
            refresh(node); // made a moment ago
            for (auto& c : node->children)
                if (c->name == part) {
                    next = c.get();
                    break;
                }
        }
        if (!next)
            return {}; // a hidden folder on the way
        node = next;
    }
    return indexOf(node);
}

QString TExplorerFolderModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->path : QString();
}
