#pragma once
// The explorer's folder tree: folders only, read when a folder is first expanded or reached, and
// kept up to date by watching the folders that have been read. Files are never listed, stat-ed or
// given icons, so a folder of many files costs one directory read.
#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

class TExplorerFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TExplorerFolderModel(QObject* parent = nullptr);
    ~TExplorerFolderModel() override;

    // The item of an existing folder (its parents read on the way); invalid for anything else.
    QModelIndex index(const QString& path);
    QString filePath(const QModelIndex& index) const;
    // Starts watching the folders that are read from now on (until then nothing is watched).
    void setWatching(bool on);
    // Folder reads so far (each read lists one folder's sub-folders).
    int Reads() const { return m_reads; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // A folder's sub-folders have been read.
    void directoryLoaded(const QString& path);

private:
    struct Node {
        QString name;
        QString path;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool fetched = false;
    };
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    QStringList readFolders(const QString& path);
    void fetch(Node* node);
    void refresh(Node* node);
    void forget(Node* node);
    void refreshChanged();

    std::unique_ptr<Node> m_root;   // invisible; its one child is "/"
    QHash<QString, Node*> m_byPath; // folders that have been read
    QFileSystemWatcher m_watcher;
    QSet<QString> m_changed;
    QTimer m_changeTimer;
    QIcon m_folderIcon;
    bool m_watching = false;
    int m_reads = 0;
};
