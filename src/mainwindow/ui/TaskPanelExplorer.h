#pragma once
// The task panel's "Dateien" page (folder tree, file list, location box), the folder favourites and
// the tag library page.
#include "mainwindow/TaskPanelData.h"

#include <QFileSystemWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

#include <QComboBox>
#include <QListWidget>
#include <QTreeView>

class TExplorerFolderModel;
class TMainForm;
class TlvMemo;
namespace LorvinCommands {
class TCommandHost;
}

// The explorer's icons: one look-up in the icon theme per file type, on the user-interface thread.
class TExplorerIcons {
public:
    static QIcon Folder();
    static QIcon ForFile(const QString& fileName);
    // Theme look-ups made so far (each file type once).
    static int Lookups();
};

class TTaskPanelExplorer : public QObject {
    Q_OBJECT
public:
    TTaskPanelExplorer(TMainForm* form, LorvinCommands::TCommandHost& host);
    ~TTaskPanelExplorer() override;

    void SetupExplorer();
    void ActivateExplorer();
    void DeactivateExplorer();

    // Explorer.
    void FileFilterBoxChange(int index);
    void RefreshExplorerList();
    // Brings the list in line with the folder: rows of removed files go, new files get a row, the
    // others stay untouched. Runs after changes in the shown folder.
    void UpdateExplorerList();
    // Shows `folder` in the tree (expanded) and its files in the list; false when it is no folder.
    bool BrowseTo(const QString& folder);
    QString CurrentFolder() const { return m_listFolder; }
    QString ExplorerFilter() const { return m_filter; }

    // Folder favourites.
    void BuildFolderFavourites();
    // The tree's pop-up for the folder at `path` (empty: no node under the cursor).
    void FolderFavPopPopup(const QString& path);
    void ma_FolderFavAddToExecute();
    void ma_FolderFavRootCustomExecute();
    void ma_FolderFavRootDesktopExecute();
    void ma_FolderFavGotoDocExecute();
    void TSB_FolderFavItemClick(int index);

    // Tags.
    void LoadTagFiles(const QString& folder);
    void ShowTagFile(const QString& file);
    // Inserts the value of the tag `name` of the shown file into `memo`; false when nothing was inserted.
    bool InsertTag(TlvMemo* memo, const QString& name);
    void TagListBoxDblClick();

    QTreeView* Tree() const { return m_tree; }
    QListWidget* List() const { return m_list; }
    QComboBox* Location() const { return m_location; }
    QListWidget* TagListBox() const { return m_tagList; }
    QComboBox* TagFileBox() const { return m_tagFiles; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList listedNames(const QSet<QString>& known) const;
    QListWidgetItem* newListItem(const QString& name) const;
    void buildFilesPage();
    void buildTagsPage();
    void treeFocusChanged();
    void openListItem(QListWidgetItem* item);
    void locationEntered(const QString& text);
    void showTreeMenu(const QPoint& pos);

    TMainForm* m_form;
    LorvinCommands::TCommandHost& m_host;
    QPointer<QTreeView> m_tree;
    QPointer<QListWidget> m_list;
    QPointer<QComboBox> m_location;
    QPointer<QComboBox> m_filterBox;
    QPointer<TExplorerFolderModel> m_treeModel;
    QFileSystemWatcher m_watcher;
    QTimer m_changeTimer;
    QString m_filter = QStringLiteral("*.*");
    QString m_listFolder;
    QStringList m_names; // the list's rows, in order
    QString m_scrollTarget;
    bool m_active = false;
    QString m_popupName, m_popupPath;

    QPointer<QComboBox> m_tagFiles;
    QPointer<QListWidget> m_tagList;
    QString m_tagFolder;
    QList<TTagEntry> m_tags;
};

// Builds the pages and connects the favourites' and the explorer's commands.
void ConnectTaskPanelActions(TMainForm* form, LorvinCommands::TCommandHost& host);
// The main window's explorer, while it exists.
TTaskPanelExplorer* TaskPanelExplorer(const TMainForm* form);
