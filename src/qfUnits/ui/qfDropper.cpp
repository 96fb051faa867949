/*
 * An event filter on the whole application watches drags and drops over the owner window and its
 * child widgets, takes the local paths out of them and passes them to DropFiles. That method walks
 * the paths in order, expands folders as AcceptFolders says, and reports through the callbacks:
 * OnStartDrop, then OnNewItem per item, then OnEndDrop. Events without local files pass through
 * untouched, so dragging text inside an editor still works.
 */
#include "qfUnits/ui/qfDropper.h"
#include "qfUnits/qfFindFile.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

namespace {

QStringList localPaths(const QMimeData* data) {
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            out << url.toLocalFile();
    return out;
}

} // namespace

// Leading dots and wildcards are cut first, so "*.tpl" loses two characters and gives "tpl". A dot
// further in rejects the whole text: "tar.gz" gives an empty string.
QString NormalisedDropExtension(const QString& extension) {
    QString e = extension.trimmed();
    qsizetype from = 0;
    while (from < e.size() && (e[from] == u'.' || e[from] == u'*' || e[from] == u'?'))
        ++from;
    e = e.mid(from);
    for (const QChar c : e)
        if (c.isSpace() || c == u'*' || c == u'?' || c == u'/' || c == u'\\' || c == u';' || c == u',' ||
            c == u'.')
            return {};
    return e;
}

TqfDropper::TqfDropper(QWidget* owner) : QObject(owner), m_owner(owner) {
    if (!owner)
        throw std::runtime_error("TqfDropper can only be created by a window.");
    // This object is already among the owner's children, because the base constructor set the
    // parent, so it has to be left out of the search.
    for (QObject* child : owner->children())
        if (child != this && dynamic_cast<TqfDropper*>(child))
            throw std::runtime_error(
                (owner->objectName() + QStringLiteral(" can't contain multiple instances of TqfDropper."))
                    .toStdString());
    setObjectName(QStringLiteral("qfDropper"));
    // Drops on any widget of the window pass by here first, so an editor never takes a dropped
    // file's name as text.
    if (qApp)
        qApp->installEventFilter(this);
    SetEnabled(true);
}

TqfDropper::~TqfDropper() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void TqfDropper::SetEnabled(bool value) {
    m_enabled = value;
    if (m_owner)
        m_owner->setAcceptDrops(value);
}

bool TqfDropper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf covers widgets of the same window only, so a separate dialog whose parent is
    // the owner keeps its own drops.
    if (!m_enabled || !m_owner || !widget || (widget != m_owner && !m_owner->isAncestorOf(widget)))
        return false;
    // Drag enter and drag move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = localPaths(drop->mimeData());
    if (paths.isEmpty())
        return false; // text dragged inside an editor and the like: not ours
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        DropFiles(paths);
    // Consuming the event keeps the widget under the pointer from handling the same drop a second
    // time.
    return true;
}

// The callback runs before m_lastDropped is replaced, so it sees the preceding item. That value
// survives from one drop to the next.
void TqfDropper::report(const QString& item, int index, int& counter) {
    if (OnNewItem)
        OnNewItem(item, index, m_lastDropped);
    ++counter;
    m_lastDropped = item;
}

void TqfDropper::DropFiles(const QStringList& paths) {
    if (!m_enabled)
        return;
    // Counts the dropped paths, not what they expand to: one folder with ten reported files gives
    // a DropCount of 1 and an ItemsAdded of 10.
    m_dropCount = int(paths.size());
    if (OnStartDrop)
        OnStartDrop();
    int counter = 0;
    // m_enabled is tested again for each path, so a callback can stop the drop with
    // SetEnabled(false). Files of a folder already being reported are still finished.
    for (int i = 0; i < paths.size() && m_enabled; ++i) {
        const QString path = QFileInfo(paths[i]).absoluteFilePath();
        if (QFileInfo(path).isDir()) {
            switch (AcceptFolders) {
            case TAcceptFolders::afSkipFolders:
                break;
            case TAcceptFolders::afAddPath:
                report(path, i, counter);
                break;
            case TAcceptFolders::afAddContent:
            case TAcceptFolders::afAddRecursedContent: {
                TqfFindFile finder;
                finder.Directory = path;
                finder.SortFiles = true;
                finder.Recurse = AcceptFolders == TAcceptFolders::afAddRecursedContent;
                finder.EnterHiddenFolders = false; // ".git" and the like are no documents
                finder.Execute();
                QStringList files = finder.Files;
                if (OnFolderContent && !OnFolderContent(path, files))
                    break;
                // The index counts within the list as OnFolderContent left it, not within the
                // drop.
                for (int j = 0; j < files.size(); ++j)
                    report(files[j], j, counter);
                break;
            }
            }
        } else if (AcceptFiles) {
            report(path, i, counter);
        }
    }
    // Set before OnEndDrop, which can read the new total. During OnNewItem, ItemsAdded still gives
    // the figure of the previous drop.
    m_itemsAdded = counter;
    if (OnEndDrop)
        OnEndDrop();
}
