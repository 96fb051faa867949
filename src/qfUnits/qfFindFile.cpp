/*
 * Finds the entries of a folder or tree that match a list of masks. Execute splits the filter and
 * makes one pass per mask, with SearchFolder for a single folder or SearchTree for a whole tree,
 * which calls SearchFolder in turn to fill Files. Folder contents come from listing, which keeps
 * them in m_cache for the length of one Execute, so later masks need not read them from disk
 * again. Handlers can set m_abort, which is tested between folders.
 */
#include "qfUnits/qfFindFile.h"
#include "qfUnits/qfMatchPattern.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <deque>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// "*.ext" without further wildcards: a plain suffix test, which is what almost every mask is.
bool isSuffixMask(const QString& mask) {
    if (mask.size() < 2 || mask[0] != u'*')
        return false;
    for (qsizetype i = 1; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'*' || c == u'?' || c == u'[')
            return false;
    }
    return true;
}

} // namespace

bool IsDirectory(const QString& path) {
    return QFileInfo(path).isDir();
}

// "*.txt, *.h;;abc" gives "*.txt" and "*.h": the blank field and "abc", which has no dot, are
// dropped.
QStringList TqfFindFile::Masks(const QString& filter) {
    QString f = filter;
    f.replace(u',', u';');
    QStringList masks;
    for (const QString& field : f.split(u';')) {
        const QString m = field.trimmed();
        if (!m.isEmpty() && m.contains(u'.'))
            masks << m;
    }
    return masks;
}

// folder must end in "/", since entry names are appended to it directly. The reference points into
// m_cache and holds only until the cache next changes. A folder that cannot be opened is cached as
// empty.
const TqfFindFile::Listing& TqfFindFile::listing(const QString& folder) {
    auto it = m_cache.find(folder);
    if (it != m_cache.end())
        return *it;
    Listing entries;
    const QByteArray native = QFile::encodeName(folder);
    if (DIR* d = ::opendir(native.constData())) {
        while (dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            Entry entry;
            entry.name = QFile::decodeName(n);
            entry.hidden = n[0] == '.';
            // Where the file system supplies the type, plain files and folders need no stat call.
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat st {};
                const QByteArray full = native + n;
                if (type == DT_UNKNOWN && ::lstat(full.constData(), &st) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                // A link to a folder is a folder in the listing but is never entered: links can
                // make the tree a loop.
                if (type == DT_LNK && ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                    entry.folder = true;
            }
            if (type == DT_DIR)
                entry.folder = entry.enter = true;
            entries.push_back(std::move(entry));
        }
        ::closedir(d);
    }
    return *m_cache.insert(folder, std::move(entries));
}

void TqfFindFile::SearchFolder(const QString& folder) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    // Called before the m_abort test, so a handler that aborts here skips this folder too.
    if (OnNewPath)
        OnNewPath(base, m_abort);
    if (m_abort)
        return;
    const bool all = m_mask == QLatin1String("*.*") || m_mask == QLatin1String("*");
    const bool suffix = !all && isSuffixMask(m_mask);
    // "*.txt" leaves ".txt". The view points into m_mask, which has to stay unchanged during the
    // loop.
    const QStringView tail = QStringView(m_mask).mid(1);
    for (const Entry& e : listing(base)) {
        if (e.hidden && !(Attributes & unsigned(TAttrOption::ffHidden)))
            continue;
        if (e.folder && !(Attributes & unsigned(TAttrOption::ffDirectory)))
            continue;
        const bool match = all      ? true
                           : suffix ? e.name.endsWith(tail, Qt::CaseInsensitive)
                                    : MatchFileMask(e.name, m_mask);
        if (!match)
            continue;
        const QString path = base + e.name;
        Files << path;
        // Matching folders go into Files but do not raise OnFoundFile.
        if (!e.folder && OnFoundFile)
            OnFoundFile(path);
    }
}

void TqfFindFile::SearchTree(const QString& folder) {
    std::deque<QString> queue;
    queue.push_back(folder.endsWith(u'/') ? folder : folder + u'/');
    while (!queue.empty() && !m_abort) {
        const QString current = queue.front();
        // Subfolders are queued whatever Attributes says, behind those already waiting: a/ and b/
        // are searched before a/c/. SearchFolder then finds this listing in the cache.
        for (const Entry& e : listing(current))
            if (e.enter && (EnterHiddenFolders || !e.hidden))
                queue.push_back(current + e.name + u'/');
        SearchFolder(current);
        queue.pop_front();
    }
}

void TqfFindFile::Execute() {
    // A new search starts afresh, also after an earlier one was stopped.
    m_abort = false;
    m_cache.clear();
    Files.clear();
    if (BeforeExecute)
        BeforeExecute();
    for (const QString& mask : Masks(Filter)) {
        m_mask = mask;
        if (Directory.isEmpty())
            continue;
        if (Recurse)
            SearchTree(Directory);
        else
            SearchFolder(Directory);
    }
    m_cache.clear();
    // Sorting mixes the results of the masks; a path that matched two masks stays in twice.
    if (SortFiles) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(Files.begin(), Files.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    }
    // Runs after an aborted search as well; Aborted() tells the two apart.
    if (AfterExecute)
        AfterExecute();
}
