#pragma once
// Lists the files of a folder (optionally of its whole tree, nearer folders first) for a list of
// file masks. Used to expand dropped folders and to list data files.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

enum class TAttrOption : unsigned char {
    ffReadOnly = 1,
    ffHidden = 2,
    ffSystem = 4,
    ffVolumeID = 8,
    ffDirectory = 16,
    ffArchive = 32,
};
using TAttrOptions = unsigned; // a set of TAttrOption bits

constexpr TAttrOptions operator|(TAttrOption a, TAttrOption b) {
    return unsigned(a) | unsigned(b);
}
constexpr TAttrOptions operator|(TAttrOptions a, TAttrOption b) {
    return a | unsigned(b);
}

class TqfFindFile {
public:
    // Files with any of these attributes are found besides normal files. On Linux a name beginning
    // with "." counts as hidden; folders are found only with ffDirectory.
    static constexpr TAttrOptions DefaultAttributes =
        TAttrOption::ffReadOnly | TAttrOption::ffHidden | TAttrOption::ffSystem | TAttrOption::ffArchive;

    bool Recurse = false;
    QString Directory;
    // Masks separated by ";" (a "," counts as ";"); fields that are blank or have no "." are skipped.
    QString Filter = QStringLiteral("*.*");
    TAttrOptions Attributes = DefaultAttributes;
    bool SortFiles = false;
    // The tree walk goes into folders whose names begin with "." (".git" and the like).
    bool EnterHiddenFolders = true;
    // The result: full paths, mask after mask in the order of the masks.
    QStringList Files;

    std::function<void()> BeforeExecute;
    std::function<void()> AfterExecute;
    // Before each folder is searched; setting `abort` stops the walk before the next folder.
    std::function<void(const QString& newPath, bool& abort)> OnNewPath;
    // For each entry that counts as a file.
    std::function<void(const QString& fileName)> OnFoundFile;

    void Execute();
    // Stops a running search before its next folder (from an event handler).
    void Abort() { m_abort = true; }
    bool Aborted() const { return m_abort; }

    // Splits a filter into the masks that are searched (trimmed, each with a ".").
    static QStringList Masks(const QString& filter);

private:
    struct Entry {
        QString name;
        bool folder = false; // a folder (also a link to one: listed but never entered)
        bool enter = false;  // a real folder that the tree walk goes into
        bool hidden = false;
    };
    using Listing = std::vector<Entry>;
    const Listing& listing(const QString& folder);
    void SearchFolder(const QString& folder);
    void SearchTree(const QString& folder);

    QString m_mask;
    bool m_abort = false;
    // Each mask walks the tree once; the folders are read from disk only for the first.
    QHash<QString, Listing> m_cache;
};

// True when `path` is a folder (a link to one counts).
bool IsDirectory(const QString& path);
